// Anchors of quoted words on the simulated desktop: where the range comes from, the nearest
// occurrence, where the words are now, whether they still stand there, and the ancestry.

#include "Torvane/insitu/reading/InSituAnchor.h"

#include "tests/Torvane/insitu/reading/InSituTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace torvane::insitu;
using namespace torvane::insitu::simulated;

namespace {

// A text laid out at 8 × 16 pt a character from (100, 100), in a scroll area.
json::object textOf(const std::string& value, std::vector<double> frame = {100, 100, 400, 160}) {
    return node("AXTextArea", std::move(frame),
                {{"id", "text"},
                 {"value", value},
                 {"layout", json::object{{"lineHeight", 16}, {"charWidth", 8}}}});
}

void load(SimulatedInSitu& sim, json::object text) {
    sim.loadWindow(window({withChildren(
        node("AXScrollArea", {90, 90, 500, 300}, {{"id", "scroll"}}), {std::move(text)})}));
}

void set(SimulatedInSitu& sim, const std::string& id, const std::string& attribute,
         json::value value) {
    sim.accessibility.applyChange(json::object{
        {"op", "set"}, {"element", id}, {"attribute", attribute}, {"value", std::move(value)}});
}

} // namespace

TEST(InSituAnchor, AQuoteInThePiecesLineGetsTheRangeShiftedByThePiecesLocation) {
    SimulatedInSitu sim;
    load(sim, textOf("first line\nsay the quick words here"));
    InSituElement piece;
    piece.text = "say the quick words here";
    piece.rect = {100, 116, 192, 16};
    piece.range = Range{11, 24};
    piece.line = "say the quick words here";
    const InSituAnchor found(piece, sim.element("text"), "quick words", {164, 116, 88, 16});
    EXPECT_EQ(found.range(), (Range{11 + 8, 11}));
    EXPECT_EQ(found.offset(), (torvane::platform::ax::Point{0, 0}));
    EXPECT_EQ(found.words(), QStringLiteral("quickwords"));
    EXPECT_EQ(found.whereNow(), InSituAnchor::Where(InSituAnchor::At{{164, 116, 88, 16}}));
    EXPECT_EQ(found.clip(), (Rect{90, 90, 500, 300}));
    // Not in the line (other capitals and spaces): the nearest occurrence in the value.
    const InSituAnchor spaced(piece, sim.element("text"), "QUICK  WORDS", {164, 116, 88, 16});
    EXPECT_EQ(spaced.range(), (Range{19, 11}));
}

TEST(InSituAnchor, TheNearestOccurrenceWinsTheFirstOfEqualOnesAndNoneBeyondTheReach) {
    SimulatedInSitu sim;
    // "word" at x 100–132 and at x 164–196, both on the first line.
    load(sim, textOf("word At word\nline two\nline three\nline four\n\n\n\n\nfar word"));
    const auto e = sim.element("text");
    struct Case {
        const char* why;
        Rect mark;
        std::optional<Range> range;
    };
    const std::vector<Case> cases = {
        {"on the second", {164, 100, 32, 16}, Range{8, 4}},
        {"halfway between: the first", {132, 100, 32, 16}, Range{0, 4}},
        {"capitals and spaces in the value still match", {100, 100, 32, 16}, Range{0, 4}},
        // 40 pt from the first: beyond max(2 × 16, 24).
        {"too far from every occurrence", {100, 140, 32, 16}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(InSituAnchor::quoteRange("WORD", e, c.mark), c.range) << c.why;
    }
    // The range covers the white space inside the match.
    EXPECT_EQ(InSituAnchor::quoteRange("wordat", e, {100, 100, 48, 16}), (Range{0, 7}));
    EXPECT_EQ(InSituAnchor::quoteRange("  ", e, {100, 100, 48, 16}), std::nullopt);
}

TEST(InSituAnchor, WhereNowFollowsTheWordsAndTellsUnansweredFromGone) {
    SimulatedInSitu sim;
    load(sim, textOf("some marked words"));
    const auto e = sim.element("text");
    InSituElement piece;
    piece.rect = {100, 100, 400, 160};
    const InSituAnchor ranged(piece, e, "marked", {140, 100, 48, 16});
    ASSERT_TRUE(ranged.range());
    // Without a range it follows the element's frame with the offset.
    const InSituAnchor framed(piece, e, "not there", {110, 104, 50, 10});
    EXPECT_FALSE(framed.range());
    EXPECT_EQ(framed.offset(), (torvane::platform::ax::Point{10, 4}));
    set(sim, "text", "AXPosition", json::object{{"point", json::array{100, 60}}});
    EXPECT_EQ(ranged.whereNow(), InSituAnchor::Where(InSituAnchor::At{{140, 60, 48, 16}}));
    EXPECT_EQ(framed.whereNow(), InSituAnchor::Where(InSituAnchor::At{{110, 64, 50, 10}}));
    // Zero width: unanswered, not gone.
    const InSituAnchor empty(e, Range{3, 0}, {}, {}, std::nullopt, std::nullopt, {e}, {});
    EXPECT_EQ(empty.whereNow(), InSituAnchor::Where(InSituAnchor::Unanswered{}));
    // Far off every screen: no reading.
    set(sim, "text", "AXPosition", json::object{{"point", json::array{-5e6, 60}}});
    EXPECT_EQ(ranged.whereNow(), InSituAnchor::Where(InSituAnchor::Unanswered{}));
    sim.accessibility.applyChange(json::object{{"op", "remove"}, {"element", "text"}});
    EXPECT_EQ(ranged.whereNow(), InSituAnchor::Where(InSituAnchor::Gone{}));
    EXPECT_EQ(framed.whereNow(), InSituAnchor::Where(InSituAnchor::Gone{}));
}

TEST(InSituAnchor, AnAppThatStopsAnsweringGivesUnansweredWithinTheTimeOut) {
    SimulatedInSitu sim;
    load(sim, textOf("some marked words"));
    InSituElement piece;
    piece.rect = {100, 100, 400, 160};
    const InSituAnchor anchor(piece, sim.element("text"), "marked", {140, 100, 48, 16});
    sim.accessibility.setResponsiveness(
        SimulatedInSitu::appPID,
        torvane::platform::ax::SimulatedAccessibility::Responsiveness::unresponsive);
    const double before = sim.clock.now();
    EXPECT_EQ(anchor.whereNow(), InSituAnchor::Where(InSituAnchor::Unanswered{}));
    EXPECT_LE(sim.clock.now() - before, InSituAnchor::messagingTimeout + 1e-9);
}

TEST(InSituAnchor, HoldingTheWordsIsExactWithARangeAndContainmentWithout) {
    SimulatedInSitu sim;
    load(sim, textOf("some marked words"));
    const auto e = sim.element("text");
    const InSituAnchor ranged(e, Range{5, 6}, {}, {}, std::nullopt, std::nullopt, {e},
                              QStringLiteral("marked"));
    const InSituAnchor contained(e, std::nullopt, {}, {}, std::nullopt, std::nullopt, {e},
                                 QStringLiteral("markedwords"));
    const InSituAnchor nothing(e, std::nullopt, {}, {}, std::nullopt, std::nullopt, {e}, {});
    EXPECT_EQ(ranged.holdsWords(), true);
    EXPECT_EQ(contained.holdsWords(), true);
    EXPECT_EQ(nothing.holdsWords(), true);
    set(sim, "text", "AXValue", "some MARKED  words and more");
    EXPECT_EQ(ranged.holdsWords(), true);
    EXPECT_EQ(contained.holdsWords(), true);
    set(sim, "text", "AXValue", "some other words");
    EXPECT_EQ(ranged.holdsWords(), false);
    EXPECT_EQ(contained.holdsWords(), false);
}

TEST(InSituAnchor, TheAncestryStopsAtFortyAndPassesOverAScrollAreaWithoutAFrame) {
    SimulatedInSitu sim;
    auto deep = node("AXStaticText", {10, 10, 100, 20}, {{"id", "leaf"}, {"value", "deep words"}});
    for (int depth = 50; depth >= 1; --depth) {
        json::object group;
        group["role"] = depth == 49 ? "AXScrollArea" : (depth == 45 ? "AXWebArea" : "AXGroup");
        if (depth != 49) {
            group["frame"] = json::array{0, 0, 400, 300 + depth};
        }
        deep = withChildren(std::move(group), {std::move(deep)});
    }
    sim.loadWindow(window({std::move(deep)}));
    InSituElement piece;
    piece.rect = {10, 10, 100, 20};
    const InSituAnchor anchor(piece, sim.element("leaf"), "deep", {10, 10, 40, 20});
    EXPECT_EQ(anchor.ancestry().size(), std::size_t(InSituAnchor::maxAncestry));
    EXPECT_EQ(anchor.ancestry().front(), sim.element("leaf"));
    EXPECT_EQ(anchor.clip(), (Rect{0, 0, 400, 345}));
    EXPECT_EQ(InSituElementKey::of(anchor.element()), InSituElementKey::of(sim.element("leaf")));
    EXPECT_NE(InSituElementKey::of(anchor.element()), InSituElementKey::of(sim.element("window")));
}
