// The follower's frames, stepped by hand: the spring and the frame cap, lost, gone and changed
// words, idle frames that call nothing, Chromium's scrolling, leaving the element and the area,
// and the lifecycle of the frame timer.

#include "tests/Torvane/insitu/follow/InSituFollowerHarness.h"

#include <array>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace torvane::insitu;
using namespace torvane::insitu::simulated;
using torvane::platform::input::InputEventType;

TEST(InSituFollower, TheSpringGlidesAfterAJumpAndSnapsAndALateFrameCountsAsATenthOfASecond) {
    FollowerHarness h;
    h.begin();
    h.place("a");
    h.step();
    // The words jump 100 pt: the mark glides there over several frames, then snaps.
    h.wordsAt("a", 140, 200);
    std::vector<double> tops;
    for (int k = 0; k < 60 && std::abs(h.drawn("a").y() - 200) > InSituFollower::moveHandOver;
         ++k) {
        h.step();
        tops.push_back(h.drawn("a").y());
    }
    ASSERT_GE(tops.size(), 3u);
    EXPECT_GT(tops.front(), 100);
    EXPECT_LT(tops.front(), 200);
    EXPECT_TRUE(std::is_sorted(tops.begin(), tops.end()));
    // Snapped onto the words; a last shift under 0.1 pt is not handed over.
    EXPECT_NEAR(h.drawn("a").y(), 200, InSituFollower::moveHandOver);
    const auto drawnMoves = h.marks.moves;
    for (int k = 0; k < 5; ++k) {
        h.step();
    }
    EXPECT_EQ(h.marks.moves, drawnMoves);
    // While it glides every frame is a full one, even with the user idle: it never stops short.
    // A frame 0.5 s late moves the spring as a frame of 0.1 s does.
    FollowerHarness late;
    late.begin();
    late.place("a");
    late.step();
    late.wordsAt("a", 140, 100 + 1e5);
    late.step(0.5);
    const auto expected =
        InSituFollower::spring({{140, 100}, {0, 0}}, {140, 100 + 1e5}, InSituFollower::frameCap);
    EXPECT_NEAR(late.drawn("a").y(), expected.point.y(), 1e-6);
    EXPECT_NE(late.drawn("a").y(), 100 + 1e5);
    // Snapping: within 0.3 pt and under 3 pt/s.
    const auto snapped = InSituFollower::spring({{0, 0.29}, {0, 2.9}}, {0, 0}, 0);
    EXPECT_EQ(snapped.point, QPointF(0, 0));
    EXPECT_EQ(snapped.speed, QPointF(0, 0));
    const auto fast = InSituFollower::spring({{0, 0.29}, {0, 30}}, {0, 0}, 0);
    EXPECT_NE(fast.point, QPointF(0, 0));
}

TEST(InSituFollower, UnansweredMarksAreToleratedForASecondThenGoneAndChangedWordsAreReported) {
    struct Case {
        const char* why;
        std::vector<std::pair<double, InSituAnchor::Where>> readings;
        bool lost;
        bool changed;
        std::vector<std::string> events;
    };
    const std::string silent =
        "Accessibility stopped answering for a mark's element: the mark went";
    const std::vector<Case> cases = {
        {"0.9 s unanswered, then answering again",
         {{0.1, InSituAnchor::Unanswered{}},
          {0.9, InSituAnchor::Unanswered{}},
          {0.1, InSituAnchor::At{{140, 100, 48, 16}}},
          {0.1, InSituAnchor::Unanswered{}},
          {0.9, InSituAnchor::Unanswered{}}},
         false,
         false,
         {}},
        {"1 s unanswered",
         {{0.1, InSituAnchor::Unanswered{}}, {1.0, InSituAnchor::Unanswered{}}},
         true,
         false,
         {silent}},
        {"gone after unanswered",
         {{0.1, InSituAnchor::Unanswered{}}, {0.2, InSituAnchor::Gone{}}},
         true,
         false,
         {silent}},
        {"gone",
         {{0.1, InSituAnchor::Gone{}}},
         true,
         false,
         {"a mark's element went: the mark went with it"}},
        {"changed", {{0.1, InSituAnchor::Changed{}}}, false, true, {}},
    };
    for (const auto& c : cases) {
        FollowerHarness h;
        h.begin();
        h.place("a");
        h.step();
        for (const auto& [after, place] : c.readings) {
            h.readings["a"].place = place;
            h.step(after);
        }
        EXPECT_EQ(!h.lost.empty(), c.lost) << c.why;
        EXPECT_EQ(!h.movedAway.empty(), c.changed) << c.why;
        EXPECT_EQ(h.events, c.events) << c.why;
        EXPECT_EQ(h.follower->anchors().contains("a"), !c.lost && !c.changed) << c.why;
        EXPECT_EQ(h.marks.lines.contains("a"), !c.lost && !c.changed) << c.why;
        if (c.changed) {
            EXPECT_EQ(h.movedAway.front().second, QRectF(140, 100, 48, 16));
        }
    }
}

// A listener told of a lost or moved-away mark may release and follow marks at once, inside the
// frame: the frame goes on with the marks after it as they are then.
TEST(InSituFollower, MarksReleasedAndFollowedByAListenerInsideAFrameAreSteppedAsTheyAreThen) {
    for (const bool gone : {true, false}) {
        const char* why = gone ? "lost" : "moved away";
        FollowerHarness h;
        h.begin();
        for (const auto* id : {"a", "b", "c", "d"}) {
            h.place(id);
        }
        h.step();
        auto edit = [&h](const std::string&) {
            h.follower->release("c");
            // Placed where its words stood a moment ago: this frame moves it onto them.
            h.marks.lines["e"] = {QRectF(140, 100, 48, 16)};
            h.readings["e"] = h.readings["d"];
            h.follower->follow("e", h.anchor(), {140, 100, 48, 16}, {{140, 100, 48, 16}},
                               {{140, 100, 48, 16}});
        };
        if (gone) {
            h.follower->onLost = [&, edit](const std::string& id) {
                h.lost.push_back(id);
                edit(id);
            };
        } else {
            h.follower->onMoved = [&, edit](const std::string& id, std::optional<QRectF> at) {
                h.movedAway.emplace_back(id, at);
                edit(id);
            };
        }
        h.readings["b"].place =
            gone ? InSituAnchor::Where(InSituAnchor::Gone{}) : InSituAnchor::Changed{};
        for (const auto* id : {"a", "d"}) {
            h.wordsAt(id, 140, 130);
        }
        h.readings["e"].place = InSituAnchor::At{{140, 130, 48, 16}};
        h.readings.erase("c");
        h.marks.moved.clear();
        h.step();
        EXPECT_EQ(h.lost, gone ? std::vector<std::string>{"b"} : std::vector<std::string>{}) << why;
        EXPECT_EQ(h.movedAway.size(), gone ? 0u : 1u) << why;
        std::vector<std::string> followed;
        for (const auto& [id, anchor] : h.follower->anchors()) {
            followed.push_back(id);
        }
        EXPECT_EQ(followed, (std::vector<std::string>{"a", "d", "e"})) << why;
        // One batch of moves: the marks before and after the edit, the one followed inside it.
        ASSERT_EQ(h.marks.moved.size(), 1u) << why;
        std::vector<std::string> moved;
        for (const auto& [id, shift] : h.marks.moved.front()) {
            moved.push_back(id);
            EXPECT_GT(shift.y(), 0) << why << " " << id;
        }
        EXPECT_EQ(moved, (std::vector<std::string>{"a", "d", "e"})) << why;
        EXPECT_FALSE(h.marks.lines.contains("b")) << why;
        EXPECT_FALSE(h.marks.lines.contains("c")) << why;
    }
}

TEST(InSituFollower, AnIdFollowedAgainWithANewAnchorIsNotSteppedByItsOldAnchorsLastReading) {
    for (const bool gone : {true, false}) {
        const char* why = gone ? "lost" : "moved away";
        FollowerHarness h;
        h.begin();
        h.place("a");
        h.step();
        // A listener follows the id again at once, on other words (as a refind may).
        const QRectF other(140, 116, 48, 16);
        auto again = [&h, other](const std::string& id) {
            h.marks.lines[id] = {other};
            h.follower->follow(id, h.anchor(), other, {other}, {other});
        };
        h.follower->onLost = [&, again](const std::string& id) {
            h.lost.push_back(id);
            again(id);
        };
        h.follower->onMoved = [&, again](const std::string& id, std::optional<QRectF> at) {
            h.movedAway.emplace_back(id, at);
            again(id);
        };
        h.readings["a"].place =
            gone ? InSituAnchor::Where(InSituAnchor::Gone{}) : InSituAnchor::Changed{};
        h.step();
        ASSERT_EQ(h.lost.size() + h.movedAway.size(), 1u) << why;
        // The next frame comes before the reader's next pass has published anything: the reading
        // it has of the id is the old anchor's, and is none of the new one's.
        h.wait(1.0 / 60);
        h.follower->frame();
        EXPECT_EQ(h.lost.size() + h.movedAway.size(), 1u) << why;
        EXPECT_TRUE(h.follower->anchors().contains("a")) << why;
        EXPECT_EQ(h.drawn("a"), other) << why;
        // The new anchor's first reading steps it.
        h.wordsAt("a", 140, 118);
        for (int i = 0; i < 30; ++i) {
            h.step();
        }
        EXPECT_EQ(h.lost.size() + h.movedAway.size(), 1u) << why;
        EXPECT_NEAR(h.drawn("a").y(), 118, 0.3) << why;
    }
}

TEST(InSituFollower, IdleFramesCallNothingAndOnAFastDisplayTestEverySecondFrame) {
    FollowerHarness h;
    h.begin();
    h.place("a");
    h.step();
    h.wait(1);
    // The first idle frames run one cover check; then nothing is called for a while.
    h.step();
    h.step();
    h.marks.calls = 0;
    const auto callsBefore = h.sim.accessibility.calls().total();
    for (int k = 0; k < 20; ++k) {
        h.step();
    }
    EXPECT_EQ(h.marks.calls, 0);
    EXPECT_EQ(h.sim.accessibility.calls().total(), callsBefore);
    // A moved reading is seen at the next frame at 60 Hz...
    h.wordsAt("a", 140, 90);
    h.step();
    EXPECT_EQ(h.marks.moves, 1);

    // ... and at most one frame later at 120 Hz.
    FollowerHarness fast;
    fast.rate = 120;
    fast.begin();
    fast.place("a");
    fast.step(); // an idle frame that tests nothing
    EXPECT_EQ(fast.marks.calls, 0);
    fast.wait(1);
    fast.step(); // one that tests (the mark has no sample yet) and checks covers
    ASSERT_EQ(fast.marks.restacks, 1);
    fast.wordsAt("a", 140, 90);
    fast.step();
    EXPECT_EQ(fast.marks.moves, 0);
    fast.step();
    EXPECT_EQ(fast.marks.moves, 1);
}

TEST(InSituFollower, InChromiumAScrolledMarkHidesAtOnceAndComesBackWhenScrollingSettles) {
    FollowerHarness h;
    h.chromium = true;
    h.begin();
    h.place("a");
    h.step();
    h.sim.pointer = torvane::platform::ax::Point{300, 300};
    h.follower->heard(InputEventType::scrollWheel);
    EXPECT_TRUE(h.marks.hidden.contains("a"));
    EXPECT_EQ(h.follower->whyHidden("a"), std::nullopt);
    h.wordsAt("a", 140, 110);
    h.step();
    // Without gliding.
    EXPECT_EQ(h.drawn("a").y(), 110);
    h.step(0.1);
    EXPECT_TRUE(h.marks.hidden.contains("a"));
    h.step(0.11);
    EXPECT_FALSE(h.marks.hidden.contains("a"));
    // A wheel turn outside the window hides nothing.
    h.sim.pointer = torvane::platform::ax::Point{1000, 700};
    h.follower->heard(InputEventType::scrollWheel);
    EXPECT_FALSE(h.marks.hidden.contains("a"));
}

TEST(InSituFollower, WordsOutsideTheirElementOrAreaHideAsScrolledOutOfView) {
    FollowerHarness h;
    h.begin();
    h.place("a");
    h.place("frame", {140, 120, 48, 16}, std::nullopt);
    h.step();
    // The words leave the element's frame (100–260): hidden as out of their element.
    h.wordsAt("a", 140, 300);
    h.wordsAt("frame", 140, 300);
    for (int k = 0; k < 30; ++k) {
        h.step();
    }
    EXPECT_TRUE(h.marks.hidden.contains("a"));
    EXPECT_EQ(h.follower->whyHidden("a"), "scrolled out of view");
    EXPECT_TRUE(h.follower->isOutOfView("a"));
    // An element anchor never leaves its element.
    EXPECT_FALSE(h.marks.hidden.contains("frame"));
    // Out of the scroll area (0–600).
    h.wordsAt("frame", 140, 700);
    for (int k = 0; k < 30; ++k) {
        h.step();
    }
    EXPECT_TRUE(h.marks.hidden.contains("frame"));
    EXPECT_EQ(h.follower->whyHidden("frame"), "scrolled out of view");
    // Back inside.
    h.wordsAt("a", 140, 110);
    for (int k = 0; k < 30; ++k) {
        h.step();
    }
    EXPECT_FALSE(h.marks.hidden.contains("a"));
}

// Many marks let go of at once (a forget of many, the out-of-view marks over the limit) leave
// what letting go of them one by one leaves, the marks changed once: the followed marks, their
// anchors, the hidden set and how the rest follow their words.
TEST(InSituFollower, MarksReleasedAtOnceLeaveWhatReleasingThemOneByOneLeaves) {
    const std::vector<std::string> released{"m7", "m2", "gone", "m9", "m2", "m4", "m0"};
    const auto run = [&released](bool atOnce) {
        auto h = std::make_unique<FollowerHarness>();
        h->begin();
        for (int i = 0; i < 10; ++i) {
            h->place("m" + std::to_string(i), QRectF(140, 100 + 20 * i, 48, 16));
        }
        h->step();
        // Two marks hidden before the release: one released, one kept.
        h->wordsAt("m4", 140, 700);
        h->wordsAt("m5", 140, 700);
        for (int k = 0; k < 30; ++k) {
            h->step();
        }
        const int removes = h->marks.removeCalls;
        if (atOnce) {
            h->follower->release(released);
        } else {
            for (const auto& id : released) {
                h->follower->release(id);
            }
        }
        EXPECT_EQ(h->marks.removeCalls - removes, atOnce ? 1 : int(released.size()));
        // The marks left follow their words.
        h->wordsAt("m1", 150, 130);
        for (int k = 0; k < 30; ++k) {
            h->step();
        }
        return h;
    };
    const auto one = run(false);
    const auto all = run(true);
    std::vector<std::string> anchored;
    for (const auto& [id, anchor] : all->follower->anchors()) {
        anchored.push_back(id);
    }
    EXPECT_EQ(anchored, (std::vector<std::string>{"m1", "m3", "m5", "m6", "m8"}));
    std::vector<std::string> drawn;
    for (const auto& [id, lines] : all->marks.lines) {
        drawn.push_back(id);
    }
    EXPECT_EQ(drawn, anchored);
    EXPECT_EQ(all->marks.lines, one->marks.lines);
    EXPECT_EQ(all->marks.hidden, one->marks.hidden);
    EXPECT_TRUE(all->marks.hidden.contains("m5"));
    EXPECT_EQ(all->follower->hidden(), one->follower->hidden());
    EXPECT_NE(all->drawn("m1"), QRectF(140, 120, 48, 16));
    for (const auto& id : anchored) {
        EXPECT_EQ(all->follower->whyHidden(id), one->follower->whyHidden(id)) << id;
        EXPECT_EQ(all->follower->isOutOfView(id), one->follower->isOutOfView(id)) << id;
    }
    EXPECT_FALSE(all->follower->isOutOfView("m4"));
}

TEST(InSituFollower, TheFrameTimerRunsWhileMarksAreFollowedAndEndStopsEverything) {
    FollowerHarness h;
    h.begin();
    EXPECT_FALSE(h.follower->isFollowing());
    h.place("a");
    EXPECT_TRUE(h.follower->isFollowing());
    ASSERT_EQ(h.timers->pending.size(), 1u);
    // The timer's frame arms the next one.
    auto fire = h.timers->pending.begin()->second;
    h.timers->pending.clear();
    h.timers->seconds += 1.0 / 60;
    fire();
    EXPECT_EQ(h.timers->pending.size(), 1u);
    h.follower->release("a");
    EXPECT_FALSE(h.marks.lines.contains("a"));
    // Nothing runs at rest: with no mark left, the next frame arms no other.
    fire = h.timers->pending.begin()->second;
    h.timers->pending.clear();
    fire();
    EXPECT_TRUE(h.timers->pending.empty());
    EXPECT_FALSE(h.follower->isFollowing());
    h.place("b");
    h.follower->end();
    EXPECT_TRUE(h.timers->pending.empty());
    EXPECT_TRUE(h.follower->anchors().empty());
}

// A mark of two lines (200 and 80 pt wide) whose words move inside, across and out of their
// element's frame (100–260, grown by 1 pt): what is drawn after the frame, whether it went as a
// move or a reshape, and the reports. Chromium's marks take their words' place at once (no glide),
// so each frame lands where the words are.
TEST(InSituFollower, LinesAreClippedToTheElementsFrameAndHandedAsAMoveOrAReshapeWithTheirReports) {
    const std::string shapeOff = "a mark's words measure 48×16 pt, its shape 200×32 pt";
    struct Case {
        const char* why;
        double y;
        InSituFollower::Lines drawn;
        bool reshaped;
        std::vector<std::string> events;
    };
    const std::vector<Case> cases = {
        {"inside: moved whole", 120, {{140, 120, 200, 16}, {140, 136, 80, 16}}, false, {shapeOff}},
        {"the second line cut, 80 % left",
         240,
         {{140, 240, 200, 16}, {140, 256, 80, 5}},
         true,
         {shapeOff}},
        {"the second line gone, 49 % left",
         250,
         {{140, 250, 200, 11}},
         true,
         {shapeOff, "a mark was cut to 49% by its element's frame inside its scroll area"}},
        {"out of the element: drawn whole where the words are",
         300,
         {{140, 300, 200, 16}, {140, 316, 80, 16}},
         false,
         {shapeOff}},
    };
    for (const auto& c : cases) {
        FollowerHarness h;
        h.chromium = true;
        h.begin();
        const InSituFollower::Lines lines{{140, 100, 200, 16}, {140, 116, 80, 16}};
        h.marks.lines["a"] = lines;
        h.readings["a"] = {InSituAnchor::At{{140, 100, 48, 16}},
                           torvane::platform::ax::Rect{100, 100, 400, 160},
                           torvane::platform::ax::Rect{0, 0, 800, 600}};
        h.follower->follow("a", h.anchor(), {140, 100, 200, 32}, lines, lines);
        h.step();
        EXPECT_EQ(h.marks.moves, 0) << c.why;
        h.wordsAt("a", 140, c.y);
        h.step();
        EXPECT_EQ(h.marks.lines.at("a"), c.drawn) << c.why;
        ASSERT_EQ(h.marks.moved.size(), 1u) << c.why;
        EXPECT_EQ(h.marks.moved.front().contains("a"), !c.reshaped) << c.why;
        EXPECT_EQ(h.events, c.events) << c.why;
        EXPECT_EQ(h.follower->isOutOfView("a"), c.y == 300) << c.why;
        // The same place again: nothing more is handed over or reported, and a cut stays cut.
        h.step(0.3);
        EXPECT_EQ(h.marks.moved.size(), 1u) << c.why;
        EXPECT_EQ(h.marks.lines.at("a"), c.drawn) << c.why;
        EXPECT_EQ(h.events, c.events) << c.why;
    }
}

namespace {

// One mark "a" of one line 200 pt wide on the text (its element's frame 100–260), in Chromium so
// that it stands where its words are at each step, followed and stepped once.
void followOneWideLine(FollowerHarness& h) {
    h.chromium = true;
    h.begin();
    const InSituFollower::Lines line{{140, 100, 200, 16}};
    h.marks.lines["a"] = line;
    h.readings["a"] = {InSituAnchor::At{{140, 100, 200, 16}},
                       torvane::platform::ax::Rect{100, 100, 400, 160},
                       torvane::platform::ax::Rect{0, 0, 800, 600}};
    h.follower->follow("a", h.anchor(), {140, 100, 200, 16}, line, line);
    h.step();
}

} // namespace

TEST(InSituFollower, AOneLineMarkCutByItsElementsFrameIsDrawnWholeAgainOnceBackInside) {
    FollowerHarness h;
    followOneWideLine(h);
    struct Stop {
        double y;
        InSituFollower::Lines drawn;
    };
    // Cut by the frame (grown by 1 pt) to 11 of its 16 pt, then whole: the cut piece is drawn,
    // never taken for its shape.
    const std::vector<Stop> stops = {{250, {{140, 250, 200, 11}}},
                                     {250, {{140, 250, 200, 11}}},
                                     {120, {{140, 120, 200, 16}}},
                                     {252, {{140, 252, 200, 9}}},
                                     {130, {{140, 130, 200, 16}}}};
    for (const auto& stop : stops) {
        h.wordsAt("a", 140, stop.y);
        h.step(0.3);
        EXPECT_EQ(h.marks.lines.at("a"), stop.drawn) << stop.y;
    }
}

TEST(InSituFollower, AMarkIsNoLongerCutByItsElementsFrameOnceAReadingHasNoFrame) {
    FollowerHarness h;
    followOneWideLine(h);
    // Cut by the frame (grown by 1 pt) to 11 of its 16 pt.
    h.wordsAt("a", 140, 250);
    h.step(0.3);
    ASSERT_EQ(h.marks.lines.at("a"), (InSituFollower::Lines{{140, 250, 200, 11}}));
    // The element's frame could not be read: where the words stay and where they move to, the
    // mark is drawn whole, never cut by the frame read before.
    h.readings["a"].visible.reset();
    for (const double y : {250.0, 255.0}) {
        h.wordsAt("a", 140, y);
        h.step(0.3);
        EXPECT_EQ(h.marks.lines.at("a"), (InSituFollower::Lines{{140, y, 200, 16}})) << y;
    }
}

namespace {

// A rectangle's four numbers as they are: QRectF's == forgives the last bits, and the hand-over
// promises the very same numbers.
std::array<double, 4> exactly(const QRectF& r) {
    return {r.x(), r.y(), r.width(), r.height()};
}
std::vector<std::array<double, 4>> exactly(const InSituFollower::Lines& lines) {
    std::vector<std::array<double, 4>> out;
    for (const auto& r : lines) {
        out.push_back(exactly(r));
    }
    return out;
}
std::optional<std::array<double, 4>> exactly(const std::optional<QRectF>& r) {
    return r ? std::optional(exactly(*r)) : std::nullopt;
}

// The lines the marks keep after a hand-over: moved as the marks move them, or the new lines.
InSituFollower::Lines keptAfter(const InSituFollower::Handing& h,
                                const InSituFollower::Lines& drawn,
                                const InSituFollower::HandLines& lines) {
    using Kind = InSituFollower::Handing::Kind;
    if (h.kind == Kind::reshape) {
        return h.cut ? lines.pieces : lines.placed;
    }
    auto kept = drawn;
    if (h.kind == Kind::move) {
        InSituFollower::moved(kept, h.shift);
    }
    return kept;
}

} // namespace

// A frame's hand-over of one mark, for marks of one line (worked out both ways: the lean one of
// the usual mark and the general one) and of several: moved, left where it is, snapped, cut by
// its element's frame, reported, hidden outside its area, reshaped. The lean way gives the very
// numbers the general one gives, and the bounds a frame keeps for its cover check are the bounds
// of the lines the marks then hold.
TEST(InSituFollower, AHandOverOfOneLineGivesWhatTheGeneralOneGivesAndItsBoundsAreTheLinesKept) {
    using Kind = InSituFollower::Handing::Kind;
    using Lines = InSituFollower::Lines;
    struct Case {
        const char* why;
        Lines whole;
        Lines drawn;
        QPointF corner;
        std::optional<QRectF> clip;
        std::optional<QRectF> area;
        Kind kind;
        std::optional<bool> inArea;
        std::optional<int> cutShare;
    };
    const QRectF page{0, 0, 800, 600};
    const QRectF element{100, 100, 400, 160};
    const Lines word{{0, 0, 48, 16}};
    const Lines twoLines{{0, 0, 200, 16}, {0, 16, 80, 16}};
    const std::vector<Case> cases = {
        {"moved 3 pt", word, {{140, 100, 48, 16}}, {140, 103}, {}, {}, Kind::move, {}, {}},
        {"moved 0.05 pt: left",
         word,
         {{140, 100, 48, 16}},
         {140.05, 100},
         {},
         {},
         Kind::stay,
         {},
         {}},
        {"snapped where it is drawn",
         word,
         {{140, 100, 48, 16}},
         {140, 100},
         element,
         page,
         Kind::stay,
         true,
         {}},
        {"inside its frame and area",
         word,
         {{140, 100, 48, 16}},
         {140.3, 120.7},
         element,
         page,
         Kind::move,
         true,
         {}},
        {"cut by its frame's bottom",
         word,
         {{140, 100, 48, 16}},
         {140, 100},
         QRectF(100, 100, 400, 10),
         page,
         Kind::reshape,
         true,
         {}},
        {"cut below 60 % inside its area: reported",
         word,
         {{140, 100, 48, 16}},
         {140, 100},
         QRectF(100, 100, 400, 5.5),
         page,
         Kind::reshape,
         true,
         34},
        {"cut away whole: drawn uncut, reported",
         word,
         {{140, 100, 48, 16}},
         {140, 100},
         QRectF(600, 500, 10, 10),
         page,
         Kind::stay,
         true,
         0},
        {"pieces under 1 pt dropped",
         word,
         {{140, 100, 48, 16}},
         {140, 104},
         QRectF(100, 100, 400, 0.5),
         {},
         Kind::move,
         {},
         {}},
        {"cut but not inside its area: not reported",
         word,
         {{140, 100, 48, 16}},
         {140, 100},
         QRectF(100, 100, 400, 5.5),
         QRectF(0, 0, 150, 150),
         Kind::reshape,
         false,
         {}},
        {"its centre outside its area: hidden",
         word,
         {{140, 100, 48, 16}},
         {140, 130},
         {},
         QRectF(0, 0, 100, 100),
         Kind::move,
         false,
         {}},
        {"drawn in another size",
         word,
         {{140, 100, 60, 16}},
         {140, 100},
         {},
         {},
         Kind::reshape,
         {},
         {}},
        {"fractions",
         word,
         {{139.7, 100.3, 48, 16}},
         {140.123456789, 99.987654321},
         QRectF(100.25, 100.75, 399.5, 159.5),
         QRectF(0.5, 0.25, 799.1, 599.3),
         Kind::move,
         true,
         {}},
        {"far off the origin",
         word,
         {{70001.1, 5e6 + 0.3, 48, 16}},
         {70003.7, 5e6 - 2.9},
         {},
         {},
         Kind::move,
         {},
         {}},
        {"two lines moved",
         twoLines,
         {{140, 100, 200, 16}, {140, 116, 80, 16}},
         {140.5, 103.25},
         element,
         page,
         Kind::move,
         true,
         {}},
        {"two lines, the second cut off",
         twoLines,
         {{140, 240, 200, 16}, {140, 256, 80, 16}},
         {140, 240},
         QRectF(100, 100, 400, 151),
         page,
         Kind::reshape,
         true,
         49},
        {"two lines in fractions",
         twoLines,
         {{139.9, 100.1, 200, 16}, {139.9, 116.1, 80, 16}},
         {141.37, 97.713},
         {},
         {},
         Kind::move,
         {},
         {}},
    };
    for (const auto& c : cases) {
        const InSituFollower::Shape shape{c.whole, c.whole};
        const QRectF drawnBounds = *InSituFollower::bounds(c.drawn);
        InSituFollower::HandLines lines;
        InSituFollower::Handing general;
        InSituFollower::handOver(shape, c.drawn, drawnBounds, c.corner, c.clip, c.area, lines,
                                 general);
        EXPECT_EQ(general.kind, c.kind) << c.why;
        EXPECT_EQ(general.inArea, c.inArea) << c.why;
        EXPECT_EQ(general.cutShare, c.cutShare) << c.why;
        const auto kept = keptAfter(general, c.drawn, lines);
        EXPECT_EQ(exactly(general.after), exactly(InSituFollower::bounds(kept))) << c.why;
        if (c.whole.size() != 1) {
            continue;
        }
        InSituFollower::HandLines oneLines;
        InSituFollower::Handing one;
        InSituFollower::handOverOne(shape, c.drawn.front(), drawnBounds, c.corner, c.clip, c.area,
                                    oneLines, one);
        EXPECT_EQ(one.kind, general.kind) << c.why;
        EXPECT_EQ(one.shift.x(), general.shift.x()) << c.why;
        EXPECT_EQ(one.shift.y(), general.shift.y()) << c.why;
        EXPECT_EQ(one.inArea, general.inArea) << c.why;
        EXPECT_EQ(one.cutShare, general.cutShare) << c.why;
        EXPECT_EQ(one.cut, general.cut) << c.why;
        EXPECT_EQ(exactly(one.after), exactly(general.after)) << c.why;
        EXPECT_EQ(exactly(keptAfter(one, c.drawn, oneLines)), exactly(kept)) << c.why;
        if (general.cutShare) {
            // The report's lists: the shape placed, and what the cut kept of it.
            EXPECT_EQ(exactly(oneLines.placed), exactly(lines.placed)) << c.why;
            EXPECT_EQ(exactly(oneLines.pieces), exactly(lines.pieces)) << c.why;
        }
    }
}
