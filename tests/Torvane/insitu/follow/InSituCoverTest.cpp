// The follower's cover checks on the simulated desktop: which windows cover and with what reason,
// the desktop's panels, covers inside the app found by hit tests, the verdict cache, pinned
// headers, and the checks before showing with the turn given up when a pass is cut short.

#include "tests/Torvane/insitu/follow/InSituFollowerHarness.h"

#include <QElapsedTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace torvane::insitu;
using namespace torvane::insitu::simulated;
using torvane::platform::input::InputEventType;
using torvane::platform::windows::WindowInfo;

namespace {

WindowInfo windowOf(std::uint32_t number, int pid, QRectF at, int layer = 0,
                    std::optional<double> alpha = std::nullopt) {
    WindowInfo w;
    w.number = number;
    w.ownerPID = pid;
    w.layer = layer;
    w.bounds = torvane::platform::ax::Rect{at.x(), at.y(), at.width(), at.height()};
    w.alpha = alpha;
    return w;
}

WindowInfo target() {
    return windowOf(FollowerHarness::windowNumber, SimulatedInSitu::appPID, {0, 0, 800, 600});
}

void settle(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

} // namespace

TEST(InSituCover, OnlyOtherAppsVisibleWindowsBelowThePanelsCover) {
    FollowerHarness h;
    h.sim.setApps({SimulatedInSitu::process(SimulatedInSitu::appPID, "Editor", std::nullopt),
                   SimulatedInSitu::process(800, "Terminal", std::nullopt),
                   SimulatedInSitu::process(SimulatedInSitu::ownPID, "Torvane", std::nullopt)});
    h.sim.windows.setWindows({
        windowOf(20, 800, {0, 0, 100, 100}),                       // covers
        windowOf(21, SimulatedInSitu::ownPID, {100, 0, 100, 100}), // our own
        windowOf(22, 800, {200, 0, 100, 100}, 0, 0.05),            // see-through
        windowOf(23, 800, {0, 0, 1440, 900}, 3),                   // full screen, kept above
        windowOf(24, 800, {300, 0, 100, 100}, 20),                 // a panel of the desktop
        windowOf(25, 801, {400, 0, 100, 100}, 3),                  // kept above, no name
        target(), windowOf(26, 800, {500, 0, 100, 100}),           // below the target
    });
    h.sim.screens.setScreens({torvane::platform::windows::DisplayScreen{
        {0, 0, 1440, 900}, {0, 30, 1440, 870}, 1, "one", "one"}});
    const auto around = h.follower->surroundings(FollowerHarness::windowNumber);
    EXPECT_TRUE(around.ownAbove);
    struct Case {
        QRectF mark;
        std::optional<std::string> reason;
    };
    const std::vector<Case> cases = {
        {{40, 40, 20, 20}, "a Terminal window is over it"},
        {{140, 40, 20, 20}, std::nullopt},
        {{240, 40, 20, 20}, std::nullopt},
        {{340, 40, 20, 20}, std::nullopt},
        {{440, 40, 20, 20}, "a another app window is over it"},
        {{540, 40, 20, 20}, std::nullopt},
        {{640, 5, 20, 10}, "it's under a panel of the desktop"},
        {{2000, 40, 20, 20}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(InSituFollower::outsideCover(c.mark, around), c.reason) << c.mark.x();
    }
}

TEST(InSituCover, EachCheckJudgesByTheScreensAsTheyAreAfterTheDisplaysChange) {
    using torvane::platform::windows::DisplayScreen;
    FollowerHarness h;
    h.sim.setApps({SimulatedInSitu::process(SimulatedInSitu::appPID, "Editor", std::nullopt),
                   SimulatedInSitu::process(800, "Terminal", std::nullopt)});
    // Kept above the normal windows: no cover while it spans a whole display.
    h.sim.windows.setWindows({windowOf(23, 800, {0, 0, 1440, 900}, 3), target()});
    h.sim.screens.setScreens({DisplayScreen{{0, 0, 1440, 900}, {0, 30, 1440, 870}, 1, "a", "a"}});
    const QRectF top{640, 40, 20, 10};
    const QRectF right{2000, 5, 20, 10};
    ASSERT_EQ(
        InSituFollower::outsideCover(top, h.follower->surroundings(FollowerHarness::windowNumber)),
        std::nullopt);
    struct Case {
        const char* change;
        std::function<void()> apply;
        std::vector<std::pair<QRectF, std::optional<std::string>>> marks;
    };
    const std::vector<Case> cases = {
        {"a panel grows",
         [&] {
             h.sim.screens.setVisibleFrame(1, {0, 60, 1440, 840});
         },
         {{top, "it's under a panel of the desktop"}, {right, std::nullopt}}},
        {"a second screen with a panel",
         [&] {
             h.sim.screens.setScreens(
                 {DisplayScreen{{0, 0, 1440, 900}, {0, 60, 1440, 840}, 1, "a", "a"},
                  DisplayScreen{{1440, 0, 1440, 900}, {1440, 30, 1440, 870}, 2, "b", "b"}});
         },
         {{top, "it's under a panel of the desktop"},
          {right, "it's under a panel of the desktop"}}},
        {"one larger screen: the window kept above no longer spans it",
         [&] {
             h.sim.screens.setScreens(
                 {DisplayScreen{{0, 0, 2880, 1800}, {0, 0, 2880, 1800}, 3, "c", "c"}});
         },
         {{top, "a Terminal window is over it"}, {right, std::nullopt}}},
    };
    for (const auto& c : cases) {
        c.apply();
        const auto around = h.follower->surroundings(FollowerHarness::windowNumber);
        std::vector<QRectF> frames;
        for (const auto& s : h.sim.screens.screens()) {
            frames.emplace_back(s.frame.x, s.frame.y, s.frame.width, s.frame.height);
        }
        std::vector<QRectF> judged;
        for (const auto& s : around.screens) {
            judged.push_back(s.frame);
        }
        EXPECT_EQ(judged, frames) << c.change;
        for (const auto& [mark, reason] : c.marks) {
            EXPECT_EQ(InSituFollower::outsideCover(mark, around), reason)
                << c.change << " at " << mark.x();
        }
    }
}

TEST(InSituCover, AWindowOverAMarkHidesItAtTheSecondCheckAndShowsItAgainWhenItMoves) {
    FollowerHarness h;
    h.begin();
    h.place("a");
    h.step();
    h.sim.windows.setWindows({windowOf(20, 800, {100, 80, 200, 100}), target()});
    h.follower->updateCovered();
    EXPECT_FALSE(h.marks.hidden.contains("a"));
    h.follower->updateCovered();
    EXPECT_TRUE(h.marks.hidden.contains("a"));
    EXPECT_EQ(h.events,
              (std::vector<std::string>{"a mark was hidden: a another app window is over it"}));
    EXPECT_EQ(h.follower->whyHidden("a"), "a another app window is over it");
    h.follower->updateCovered();
    EXPECT_EQ(h.events.size(), 1u);
    h.sim.windows.setWindows({windowOf(20, 800, {400, 300, 200, 100}), target()});
    h.follower->updateCovered();
    EXPECT_FALSE(h.marks.hidden.contains("a"));
}

TEST(InSituCover, ASheetOfTheAppIsFoundByTheHitTestAfterAKeyAndNamedByItsRole) {
    // A sheet over the whole scroll area: nothing smaller to remember as a cover.
    FollowerHarness h({node("AXSheet", {0, 0, 800, 600}, {{"id", "sheet"}})});
    h.begin();
    h.place("a");
    h.step();
    for (int check = 0; check < 2; ++check) {
        h.wait(0.05);
        h.follower->heard(InputEventType::keyDown);
        h.wait(0.2);
        h.follower->updateCovered();
        EXPECT_TRUE(h.follower->isCoverChecking()) << check;
        settle([&] { return !h.follower->isCoverChecking(); });
    }
    EXPECT_TRUE(h.marks.hidden.contains("a"));
    EXPECT_EQ(h.follower->whyHidden("a"), "the app has Sheet over it");
    EXPECT_FALSE(h.follower->hitTurn().isHeld());
    EXPECT_EQ(h.events, (std::vector<std::string>{"a mark was hidden: the app has Sheet over it"}));
    EXPECT_TRUE(h.follower->occluders().empty());
    // A smaller one is remembered as a cover of the text: the mark hides under it at once.
    FollowerHarness small({node("AXSheet", {120, 90, 300, 60}, {{"id", "sheet"}})});
    small.begin();
    small.place("a");
    small.step();
    small.follower->heard(InputEventType::keyDown);
    small.wait(0.2);
    small.follower->updateCovered();
    settle([&] { return !small.follower->isCoverChecking(); });
    ASSERT_EQ(small.follower->occluders().size(), 1u);
    small.step();
    EXPECT_TRUE(small.marks.hidden.contains("a"));
    // The mark's own text at the point is no cover, and the verdict is kept.
    FollowerHarness own;
    own.begin();
    own.place("a");
    own.step();
    own.follower->heard(InputEventType::keyDown);
    own.wait(0.2);
    own.follower->updateCovered();
    settle([&] { return !own.follower->isCoverChecking(); });
    EXPECT_FALSE(own.marks.hidden.contains("a"));
    EXPECT_EQ(own.follower->verdictCount(InSituElementKey::of(own.sim.element("text"))), 1u);
}

TEST(InSituCover, SixtyFiveCachedVerdictsEmptyTheCacheBeforeTheNext) {
    InSituFollower::Verdicts inner;
    for (int k = 0; k < 65; ++k) {
        InSituFollower::storeVerdict(inner, {"hit " + std::to_string(k)}, true);
    }
    EXPECT_EQ(inner.size(), 65u);
    InSituFollower::storeVerdict(inner, {"one more"}, false);
    EXPECT_EQ(inner.size(), 1u);
    EXPECT_EQ(inner.at({"one more"}), false);
}

TEST(InSituCover, AHeaderThatStaysWhileThePageScrollsBecomesAnOccluder) {
    FollowerHarness h({node("AXGroup", {0, 90, 800, 20}, {{"id", "header"}})});
    h.begin();
    InSituReading reading;
    reading.blocks.push_back({h.sim.element("header"), {0, 90, 800, 20}});
    awaitTask(h.follower->showing(reading, h.targetWindow()));
    h.place("a", {140, 120, 48, 16});
    h.step();
    // The page scrolls up 24 pt under the header, which stays put.
    h.wordsAt("a", 140, 96);
    for (int k = 0; k < 40; ++k) {
        h.step();
    }
    EXPECT_EQ(h.follower->occluders().size(), 1u);
    EXPECT_TRUE(h.marks.hidden.contains("a"));
    EXPECT_EQ(h.follower->whyHidden("a"), "under something pinned over the page");
    // It scrolls out from under it.
    h.wordsAt("a", 140, 200);
    for (int k = 0; k < 40; ++k) {
        h.step();
    }
    EXPECT_FALSE(h.marks.hidden.contains("a"));
}

TEST(InSituCover, ShowingLeavesOutCoveredPiecesWithOneHitTestForOnePopover) {
    FollowerHarness h({node("AXPopover", {90, 90, 400, 200}, {{"id", "popover"}})});
    h.begin();
    const auto popover = h.sim.element("popover");
    InSituReading reading;
    for (int k = 0; k < 3; ++k) {
        InSituElement piece;
        piece.text = "piece " + std::to_string(k);
        piece.rect = {100, 100.0 + 16 * k, 100, 16};
        piece.ax = h.sim.element("text");
        piece.ancestry = {h.sim.element("text"), h.sim.element("scroll"), h.sim.element("window")};
        piece.overlaps = {{popover, {90, 90, 400, 200}}};
        piece.area = torvane::platform::ax::Rect{0, 0, 800, 600};
        reading.elements.push_back(piece);
    }
    InSituElement clear;
    clear.text = "clear";
    clear.rect = {600, 400, 100, 16};
    reading.elements.push_back(clear);
    // Without a window number, everything comes back and nothing is learned.
    auto unnumbered = h.targetWindow();
    unnumbered.id.reset();
    EXPECT_EQ(awaitTask(h.follower->showing(reading, unnumbered)).size(), 4u);
    EXPECT_TRUE(h.events.empty());
    h.sim.accessibility.resetCallCounts();
    const auto kept = awaitTask(h.follower->showing(reading, h.targetWindow()));
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept.front().text, "clear");
    EXPECT_EQ(h.sim.accessibility.calls().hitTests, 1);
    EXPECT_EQ(h.events, (std::vector<std::string>{"left out 3 covered pieces of text"}));
    ASSERT_EQ(h.follower->occluders().size(), 1u);
    EXPECT_EQ(h.follower->occluders().front().element, popover);
    EXPECT_FALSE(h.follower->hitTurn().isHeld());
}

TEST(InSituCover, ShowingKeepsTheUncoveredPiecesBetweenCoveredOnesInTheirOrder) {
    FollowerHarness h({node("AXPopover", {90, 90, 400, 200}, {{"id", "popover"}})});
    h.begin();
    const auto popover = h.sim.element("popover");
    InSituReading reading;
    // Covered pieces before, between and after the clear ones, two of them side by side.
    int covered = 0;
    int clear = 0;
    for (const bool under : {true, false, true, true, false, false, true}) {
        InSituElement piece;
        if (under) {
            piece.text = "covered " + std::to_string(covered);
            piece.rect = {100, 100.0 + 16 * covered++, 100, 16};
            piece.ax = h.sim.element("text");
            piece.ancestry = {h.sim.element("text"), h.sim.element("scroll"),
                              h.sim.element("window")};
            piece.overlaps = {{popover, {90, 90, 400, 200}}};
            piece.area = torvane::platform::ax::Rect{0, 0, 800, 600};
        } else {
            piece.text = "clear " + std::to_string(clear);
            piece.rect = {600, 400.0 + 20 * clear++, 100, 16};
        }
        reading.elements.push_back(piece);
    }
    const auto kept = awaitTask(h.follower->showing(reading, h.targetWindow()));
    std::vector<std::pair<std::string, double>> seen;
    seen.reserve(kept.size());
    for (const auto& piece : kept) {
        seen.emplace_back(piece.text, piece.rect.y);
    }
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, double>>{
                        {"clear 0", 400}, {"clear 1", 420}, {"clear 2", 440}}));
    EXPECT_EQ(h.events, (std::vector<std::string>{"left out 4 covered pieces of text"}));
}

TEST(InSituCover, AMarkAboutToShowUnderAPopoverIsHiddenBeforeItIsDrawn) {
    FollowerHarness h({node("AXPopover", {90, 90, 400, 200}, {{"id", "popover"}})});
    h.begin();
    h.place("a");
    awaitDone(h.follower->hideCoveredBeforeShowing({{"a", QRectF(140, 100, 48, 16)}}));
    EXPECT_TRUE(h.marks.hidden.contains("a"));
    EXPECT_EQ(h.follower->whyHidden("a"), "the app has Popover over it");
    EXPECT_TRUE(h.events.empty());
    EXPECT_FALSE(h.follower->hitTurn().isHeld());
}

// The check before showing takes a hit test made ahead (in the job that attached the marks) only
// where it would ask the very same of the same app with no other pass of hit tests between;
// wherever the follower's state changed after the copy, it asks the app itself. The popover lies
// over the mark's words; the scroll area beside it is the mark's own place.
TEST(InSituCover, AHitTestMadeAheadIsTakenOnlyWhereTheCheckWouldAskTheSame) {
    const QRectF words{140, 100, 48, 16};
    const std::string popover = "the app has Popover over it";
    struct Case {
        const char* change;
        // Before the copy (the follower's state the job chooses by).
        std::function<void(FollowerHarness&)> before;
        // After the job, before the check.
        std::function<void(FollowerHarness&)> after;
        // Where the check is told the mark shows.
        QRectF shown;
        std::optional<std::string> why;
        int asked;
    };
    auto nothing = [](FollowerHarness&) {};
    const std::vector<Case> cases = {
        {"nothing", nothing, nothing, words, popover, 0},
        {"the following began anew", nothing,
         [](FollowerHarness& h) {
             h.follower->end();
             h.begin();
             h.place("a");
         },
         words, popover, 1},
        {"another pass of hit tests had the turn", nothing,
         [](FollowerHarness& h) { awaitDone(h.follower->hideCoveredBeforeShowing({})); }, words,
         popover, 1},
        {"the mark shows elsewhere", nothing, nothing, {600, 400, 48, 16}, std::nullopt, 1},
        {"the mark was followed anew inside the popover", nothing,
         [words](FollowerHarness& h) {
             const auto inside = h.sim.element("popover");
             h.follower->follow("a",
                                InSituAnchor(inside, std::nullopt, {}, {48, 16}, inside,
                                             torvane::platform::ax::Rect{90, 90, 400, 200},
                                             {inside}, QStringLiteral("marked")),
                                words, {words}, {words});
         },
         words, std::nullopt, 1},
        {"a window over the mark when copied went away",
         [](FollowerHarness& h) {
             h.sim.windows.setWindows({windowOf(20, 800, {100, 80, 200, 100}), target()});
         },
         [](FollowerHarness& h) { h.sim.windows.setWindows({target()}); }, words, popover, 1},
    };
    for (const auto& c : cases) {
        FollowerHarness h({node("AXPopover", {90, 90, 400, 200}, {{"id", "popover"}})});
        h.begin();
        h.place("a");
        c.before(h);
        auto ahead = h.follower->hitsAhead();
        ASSERT_TRUE(ahead) << c.change;
        const auto queue = h.sim.desktop().text;
        queue->runAndWait([&](const torvane::platform::ax::Accessibility* connection) {
            ahead->choose("a", words, h.anchor());
            ASSERT_NE(connection, nullptr);
            ahead->ask(*queue, *connection);
        });
        c.after(h);
        h.sim.accessibility.resetCallCounts();
        awaitDone(h.follower->hideCoveredBeforeShowing({{"a", c.shown}}, ahead));
        EXPECT_EQ(h.follower->whyHidden("a"), c.why) << c.change;
        EXPECT_EQ(h.sim.accessibility.calls().hitTests, c.asked) << c.change;
        EXPECT_FALSE(h.follower->hitTurn().isHeld()) << c.change;
    }
}

TEST(InSituCover, APassCutShortByEndGivesUpTheTurnAndTheNextPassGoesOn) {
    FollowerHarness h({node("AXPopover", {90, 90, 400, 200}, {{"id", "popover"}})});
    h.begin();
    h.place("a");
    // The check waits on its hit test; end() cuts it short meanwhile.
    bool first = false;
    auto cut =
        noteDone(h.follower->hideCoveredBeforeShowing({{"a", QRectF(140, 100, 48, 16)}}), &first);
    EXPECT_TRUE(h.follower->hitTurn().isHeld());
    h.follower->end();
    settle([&] { return first; });
    EXPECT_TRUE(first);
    EXPECT_FALSE(h.follower->hitTurn().isHeld());
    // The next pass takes the turn and finishes.
    h.begin();
    InSituReading reading;
    InSituElement piece;
    piece.text = "piece";
    piece.rect = {600, 400, 100, 16};
    reading.elements.push_back(piece);
    EXPECT_EQ(awaitTask(h.follower->showing(reading, h.targetWindow())).size(), 1u);
    EXPECT_TRUE(h.marks.hidden.empty() || !h.marks.hidden.contains("a"));
}

// The check a frame runs while the user is active judges each mark where that very frame drew it:
// a mark of one line and one of two, whose words move under another app's window and out again
// (Chromium's marks land on their words at once), are covered at the second check after the move
// and uncovered at the first check after it.
TEST(InSituCover, TheChecksOfAFrameJudgeTheMarksWhereThatFrameDrewThem) {
    struct Case {
        const char* why;
        InSituFollower::Lines lines;
    };
    const std::vector<Case> cases = {
        {"one line", {{140, 100, 48, 16}}},
        {"two lines", {{140, 100, 200, 16}, {140, 116, 80, 16}}},
    };
    const std::string covered = "a another app window is over it";
    for (const auto& c : cases) {
        FollowerHarness h;
        h.chromium = true;
        h.begin();
        h.sim.windows.setWindows({windowOf(20, 800, {100, 200, 300, 200}), target()});
        h.marks.lines["a"] = c.lines;
        h.readings["a"] = {InSituAnchor::At{{140, 100, 48, 16}},
                           torvane::platform::ax::Rect{100, 100, 400, 160},
                           torvane::platform::ax::Rect{0, 0, 800, 600}};
        h.follower->follow("a", h.anchor(), c.lines.front(), c.lines, c.lines);
        // Every frame a twentieth of a second on: each runs a check.
        h.step(0.05);
        h.step(0.05);
        EXPECT_EQ(h.follower->whyHidden("a"), std::nullopt) << c.why;
        h.wordsAt("a", 140, 210);
        h.step(0.05);
        EXPECT_EQ(h.follower->whyHidden("a"), std::nullopt) << c.why;
        h.step(0.05);
        EXPECT_EQ(h.follower->whyHidden("a"), covered) << c.why;
        EXPECT_EQ(h.marks.lines.at("a").front().y(), 210) << c.why;
        h.wordsAt("a", 140, 100);
        h.step(0.05);
        EXPECT_EQ(h.follower->whyHidden("a"), std::nullopt) << c.why;
        EXPECT_EQ(h.marks.lines.at("a").front().y(), 100) << c.why;
    }
}
