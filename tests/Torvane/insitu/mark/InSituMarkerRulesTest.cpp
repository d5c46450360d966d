// The marker's rules as tables: placing quoted words, clipping them to what shows, the placement
// and window-offset checks, the bring-back tests, flattening, cutting and the outline of what is
// sent, and the made-up marks.

#include "Torvane/insitu/mark/InSituMockMarks.h"
#include "Torvane/insitu/reading/InSituSuggestionInput.h"
#include "tests/Torvane/insitu/mark/InSituMarkerHarness.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace torvane;
using namespace torvane::insitu;
using namespace torvane::insitu::simulated;
using ::testing::ElementsAre;

namespace {

struct MarkerRulesTest : ::testing::Test, MarkerHarness {
    InSituWindow target() const {
        return InSituWindow{SimulatedInSitu::appPID, sim.element("window"), windowFrame,
                            windowNumber};
    }
    // A piece of `text` at `rect` on the fixture element `id`.
    InSituElement piece(const std::string& id, const std::string& text, platform::ax::Rect rect) {
        InSituElement e;
        e.text = text;
        e.rect = rect;
        e.ax = sim.element(id);
        return e;
    }
    InSituMarker::Attached attach(const InSituElement& p, const std::string& quote) {
        overlay->begin(target());
        follower->begin(target());
        return awaitTask(marker->attach("id", quote, p, target(), marker->generation()));
    }
};

InSituMarker::Marked remembered(const std::string& quote, const std::string& anchor = "") {
    return {suggestion("m", 0, quote), anchor, false};
}

} // namespace

TEST_F(MarkerRulesTest, WordsThatCannotBeLocatedMarkAPieceUpTo40PtTallWhole) {
    sim.loadWindow(
        window({node("AXStaticText", {20, 20, 300, 40}, {{"id", "a"}, {"value", "abc"}}),
                node("AXStaticText", {20, 80, 300, 41}, {{"id", "b"}, {"value", "abc"}})}));
    const auto low = awaitTask(
        marker->place("not anywhere here", piece("a", "abc", {20, 20, 300, 40}), target()));
    ASSERT_TRUE(low);
    EXPECT_EQ(*low, (InSituMarker::Rects{{20, 20, 300, 40}}));
    const auto tall = awaitTask(
        marker->place("not anywhere here", piece("b", "abc", {20, 80, 300, 41}), target()));
    EXPECT_EQ(tall, std::nullopt);
}

TEST_F(MarkerRulesTest, ClippedLinesNarrowerThanSixPointsAreOutsideTheirElement) {
    // The piece's words cannot be located, so the whole 50 × 20 piece is the line; its element's
    // live frame, grown by 1 pt, leaves 5 or 6 pt of it in width, or 3 or 4 in height.
    struct Case {
        const char* id;
        std::vector<double> frame;
        bool attaches;
    };
    const std::vector<Case> cases{{"w5", {146, 100, 100, 20}, false},
                                  {"w6", {145, 100, 100, 20}, true},
                                  {"h4", {100, 109, 100, 2}, true},
                                  {"h3", {100, 109, 100, 1}, false}};
    std::vector<json::object> nodes;
    nodes.reserve(cases.size());
    for (const auto& c : cases) {
        nodes.push_back(node("AXStaticText", c.frame, {{"id", c.id}, {"value", "abc"}}));
    }
    sim.loadWindow(window(std::move(nodes)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const auto a = attach(piece(c.id, "abc", {100, 100, 50, 20}), "quoted elsewhere");
        if (c.attaches) {
            EXPECT_EQ(a.kind, InSituMarker::Attached::Kind::attached) << a.reason;
        } else {
            EXPECT_EQ(a.kind, InSituMarker::Attached::Kind::failed);
            EXPECT_EQ(a.reason, "words were outside their element's frame");
            EXPECT_TRUE(a.details.contains("cutTo"));
        }
    }
}

TEST_F(MarkerRulesTest, AStaleOrUnfollowableAttachIsAValue) {
    sim.loadWindow(
        window({node("AXStaticText", {20, 20, 300, 16}, {{"id", "t"}, {"value", "abc"}})}));
    overlay->begin(target());
    follower->begin(target());
    auto p = piece("t", "abc", {20, 20, 300, 16});
    auto stale = awaitTask(marker->attach("id", "abc", p, target(), marker->generation() + 1));
    EXPECT_EQ(stale.kind, InSituMarker::Attached::Kind::stale);
    p.ax.reset();
    auto loose = awaitTask(marker->attach("id", "abc", p, target(), marker->generation()));
    EXPECT_EQ(loose.reason, "element has no Accessibility element to follow");
    EXPECT_TRUE(follower->anchors().empty());
}

TEST_F(MarkerRulesTest, APlacementMoreThanFourPointsOffIsReported) {
    const InSituMarker::Rects found{{100, 100, 50, 16}};
    EXPECT_EQ(InSituMarker::placementOff({104, 96, 54, 12}, found), std::nullopt);
    for (const auto& now : {platform::ax::Rect{104.5, 100, 50, 16},
                            {100, 95.5, 50, 16},
                            {100, 100, 54.5, 16},
                            {100, 100, 50, 11.5}}) {
        const auto warning = InSituMarker::placementOff(now, found);
        ASSERT_TRUE(warning);
        EXPECT_EQ(warning->rfind("a mark's words are ", 0), 0u);
    }
    EXPECT_EQ(InSituMarker::placementOff({104.5, 95.5, 54.5, 11.5}, found),
              "a mark's words are 4, -4 pt from where it was placed, 4\u00d7-4 pt off in size");
}

TEST_F(MarkerRulesTest, AWindowMoreThanTwentyPointsOffIsReportedOnceAMinute) {
    EXPECT_EQ(InSituMarker::windowOffText({20, 0, 800, 600}, {0, 0, 800, 600}), std::nullopt);
    EXPECT_EQ(InSituMarker::windowOffText({21, -21.7, 800, 600}, {0, 0, 800, 600}),
              "Accessibility puts the window 21, -21 pt from where it's drawn");
    auto w = target();
    w.frame = {30, 0, 800, 600};
    auto dumps = [this] {
        int n = 0;
        std::error_code error;
        for (const auto& e : std::filesystem::directory_iterator(InSituDebug::directory(), error)) {
            n += e.path().filename().string().find("window-off") != std::string::npos;
        }
        return n;
    };
    marker->checkWindow(w);
    EXPECT_EQ(dumps(), 1);
    seconds += 30;
    marker->checkWindow(w);
    EXPECT_EQ(dumps(), 1);
    seconds += 31;
    marker->checkWindow(w);
    EXPECT_EQ(dumps(), 2);
}

TEST_F(MarkerRulesTest, BringingBackMatchesFlattenedTextsAndContainsOnlyPastElevenCharacters) {
    auto pieces = [](std::vector<std::string> texts) {
        std::vector<InSituElement> out;
        for (auto& t : texts) {
            InSituElement e;
            e.text = std::move(t);
            out.push_back(std::move(e));
        }
        return out;
    };
    const auto list = pieces({"Say Hello, World\u2026 now", "Hello, World \u2026", "abcdefghijk!",
                              "xx abcdefghijkl yy"});
    // Equality ignores case, white space and "…".
    EXPECT_THAT(InSituMarker::candidates(remembered("hello,  WORLD"), list), ElementsAre(1));
    // The anchor's text counts too.
    EXPECT_THAT(InSituMarker::candidates(remembered("zzz", "Hello, World"), list), ElementsAre(1));
    // 11 characters: equality only; 12: containment once nothing equals.
    EXPECT_TRUE(InSituMarker::candidates(remembered("abcdefghijk"), list).empty());
    EXPECT_THAT(InSituMarker::candidates(remembered("abcdefghijkl"), list), ElementsAre(3));
    EXPECT_TRUE(InSituMarker::candidates(remembered(" \u2026 "), list).empty());
    EXPECT_EQ(InSituMarker::flat("Hello, World \u2026"), "hello,world");
}

TEST_F(MarkerRulesTest, AQuoteHasWordsWhenFlatteningLeavesSomethingOfIt) {
    // The last four: words after white space or "…" of more than one byte, white space of one
    // byte after "…", and characters of one byte that are no white space.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"", false},
        {" \t\n", false},
        {"\u2026", false},
        {" \u2026 \u00a0\u3000", false},
        {"a", true},
        {" \u2026x", true},
        {"\u0130", true},
        {"\U0001F600", true},
        {"\u00a0\u3000\u2026 x", true},
        {"\u2026\v\f\r", false},
        {"\x1f", true},
        {std::string(1, '\0'), true},
    };
    for (const auto& [text, words] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(InSituMarker::hasWords(text), words);
        EXPECT_EQ(InSituMarker::hasWords(text), !InSituMarker::flat(text).empty());
    }
}

TEST_F(MarkerRulesTest, CuttingTrimsSpacesAndTabsButKeepsALineBreak) {
    using InSituSuggestionInput::cut;
    EXPECT_EQ(cut(std::string(600, 'a'), 600), std::string(600, 'a'));
    EXPECT_EQ(cut(std::string(598, 'a') + " \tb", 600), std::string(598, 'a') + "\u2026");
    EXPECT_EQ(cut(std::string(599, 'a') + "\nb", 600), std::string(599, 'a') + "\n\u2026");
}

TEST_F(MarkerRulesTest, TheOutlineWritesRegionHeadersAndGroupPaths) {
    auto element = [](std::string text, std::optional<std::string> region,
                      std::optional<std::int64_t> group = std::nullopt) {
        contracts::JustInTimeElement e;
        e.text = std::move(text);
        e.region = std::move(region);
        e.group = group;
        return e;
    };
    EXPECT_EQ(InSituMarker::asSent({element("a", "A"), element("b", "A"),
                                    element("c", std::nullopt), element("d", "A")},
                                   {}, {1}),
              "In A:\n\t[0] a\n\t[1] (marked) b\n\nIn the rest of the window:\n\t[2] c\n\nIn "
              "A:\n\t[3] d");
    const std::vector<contracts::JustInTimeGroup> groups{{"list", "Inbox", std::nullopt},
                                                         {"row", std::nullopt, 0}};
    EXPECT_EQ(InSituMarker::asSent({element("x", std::nullopt, 1), element("y", std::nullopt, 1),
                                    element("z", std::nullopt, 0)},
                                   groups, {}),
              "list \u201cInbox\u201d:\n\trow:\n\t\t[0] x\n\t\t[1] y\n\t[2] z");
    // A cycle stops after 50 steps and keeps the innermost 8.
    const std::vector<contracts::JustInTimeGroup> cycle{{"g", std::nullopt, 0}};
    const auto text = InSituMarker::asSent({element("w", std::nullopt, 0)}, cycle, {});
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 8);
}

TEST_F(MarkerRulesTest, MadeUpSuggestionsCarryTheirIdsLabelsAndTitle) {
    const auto list = InSituMockMarks::suggestions({"a", "b", "c", "d", "e"});
    ASSERT_EQ(list.size(), 5u);
    std::vector<std::string> ids;
    std::vector<std::string> labels;
    for (const auto& s : list) {
        ids.push_back(s.id);
        labels.push_back(s.shortLabel);
        EXPECT_EQ(s.title, "Try the in-situ marks");
        EXPECT_EQ(s.message, "A made-up suggestion, to see how the marks look here.");
        EXPECT_EQ(s.operationPoint, contracts::OperationPoint::torvane);
    }
    EXPECT_THAT(ids, ElementsAre("mock_0", "mock_1", "mock_2", "mock_3", "mock_4"));
    EXPECT_THAT(labels, ElementsAre("Draft Reply", "Fix Date", "Compare Sheets", "Find Cheaper",
                                    "Draft Reply"));
}

TEST_F(MarkerRulesTest, MadeUpMarksShowOnAnotherAppAndNeverOnThisOne) {
    load({"The first sample text here", "The second sample text here", "The third sample text here",
          "The fourth sample text here"});
    auto manual = std::make_shared<runtime::ManualTimerSource>();
    InSituMockMarks mock(*overlay, {sim.desktop(), manual, {}});
    // This app in front: nothing shows.
    sim.apps.setFrontmost(SimulatedInSitu::ownPID);
    bool done = false;
    auto toggled = noteDone(mock.toggle(3), &done);
    manual->advance(InSituMockMarks::wait);
    runLoopUntil([&] { return done; });
    EXPECT_FALSE(overlay->isShowingMock());
    // Another app: three made-up marks after the wait, and a second toggle removes them.
    sim.apps.setFrontmost(SimulatedInSitu::appPID);
    done = false;
    auto again = noteDone(mock.toggle(3), &done);
    manual->advance(InSituMockMarks::wait);
    runLoopUntil([&] { return done; });
    ASSERT_TRUE(overlay->isShowingMock());
    EXPECT_EQ(overlay->mock()->size(), 3u);
    EXPECT_EQ(overlay->placedLines().size(), 3u);
    finish(mock.toggle(3));
    EXPECT_FALSE(overlay->isShowingMock());
    EXPECT_TRUE(overlay->placedLines().empty());
}

TEST_F(MarkerRulesTest, APressDuringTheWaitStartsNothingAndOneSetOfMarksShows) {
    load({"The first sample text here", "The second sample text here", "The third sample text here",
          "The fourth sample text here"});
    auto manual = std::make_shared<runtime::ManualTimerSource>();
    InSituMockMarks mock(*overlay, {sim.desktop(), manual, {}});
    sim.apps.setFrontmost(SimulatedInSitu::appPID);
    bool first = false;
    bool second = false;
    auto waiting = noteDone(mock.toggle(3), &first);
    EXPECT_TRUE(mock.waiting());
    auto pressedAgain = noteDone(mock.toggle(3), &second);
    // The second press ends at once and leaves the one wait.
    runLoopUntil([&] { return second; });
    EXPECT_TRUE(second);
    EXPECT_FALSE(first);
    EXPECT_EQ(manual->pendingCount(), 1u);
    manual->advance(InSituMockMarks::wait);
    runLoopUntil([&] { return first; });
    EXPECT_FALSE(mock.waiting());
    ASSERT_TRUE(overlay->isShowingMock());
    EXPECT_EQ(overlay->mock()->size(), 3u);
    EXPECT_EQ(overlay->placedLines().size(), 3u);
    // After the wait a press clears them, and the next one waits anew.
    finish(mock.toggle(3));
    EXPECT_FALSE(overlay->isShowingMock());
    bool third = false;
    auto anew = noteDone(mock.toggle(3), &third);
    EXPECT_TRUE(mock.waiting());
    EXPECT_EQ(manual->pendingCount(), 1u);
    manual->advance(InSituMockMarks::wait);
    runLoopUntil([&] { return third; });
    EXPECT_TRUE(overlay->isShowingMock());
}
