// The finishing steps of a window read on the simulated backend: cut texts, joined lines,
// blocks, areas, overlaps and groups.

#include "Torvane/insitu/reading/InSituText.h"
#include "tests/Torvane/insitu/reading/InSituTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace torvane::insitu;
using namespace torvane::insitu::simulated;
using ::testing::ElementsAre;

namespace {

json::object text(std::string value, std::vector<double> f) {
    return node("AXStaticText", std::move(f), {{"value", std::move(value)}});
}

struct RefineTest : ::testing::Test {
    SimulatedInSitu sim;
    InSituReading read(json::object w) {
        sim.loadWindow(std::move(w));
        return InSituText::readSync(sim.element("window"), windowFrame, {&sim.clock, {}});
    }
};

// A paragraph whose static texts lie on two rows: `first` and `second` side by side on the
// first row, 14 pt high, `gap` apart.
json::object paragraph(std::string first, std::string second, double gap) {
    return withChildren(node("AXGroup", {0, 0, 400, 40}),
                        {text(std::move(first), {10, 0, 40, 14}),
                         text(std::move(second), {50 + gap, 0, 40, 14}),
                         text("next row", {10, 20, 60, 14})});
}

} // namespace

TEST_F(RefineTest, AdjacentStaticTextsOfOneRowJoinWithinTheGap) {
    const auto near = read(window({paragraph("one", "two", 4)}));
    ASSERT_EQ(near.elements.size(), 2u);
    EXPECT_EQ(near.elements[0].text, "one two");
    EXPECT_EQ(near.elements[0].rect, (Rect{10, 0, 84, 14}));
    ASSERT_TRUE(near.elements[0].own);
    EXPECT_EQ(near.elements[0].own->text, "one");
    EXPECT_EQ(near.elements[0].own->rect, (Rect{10, 0, 40, 14}));
    EXPECT_EQ(near.elements[0].range, std::nullopt);

    SimulatedInSitu other;
    other.loadWindow(window({paragraph("one", "two", 20)}));
    const auto far = InSituText::readSync(other.element("window"), windowFrame, {&other.clock, {}});
    EXPECT_THAT(texts(far), ElementsAre("one", "two", "next row"));
}

TEST_F(RefineTest, JoiningLeavesOutTheSpaceAfterOpeningsAndBeforeClosings) {
    struct Case {
        std::string first, second, joined;
    } cases[] = {
        {"(", "see", "(see"}, {"word", ",", "word,"},
        {"a", "b", "a b"},    {"\u201C", "quote", "\u201Cquote"},
        {"50", "%", "50%"},   {"path/", "to", "path/to"},
    };
    for (const auto& c : cases) {
        SimulatedInSitu s;
        s.loadWindow(window({paragraph(c.first, c.second, 2)}));
        const auto r = InSituText::readSync(s.element("window"), windowFrame, {&s.clock, {}});
        ASSERT_FALSE(r.elements.empty());
        // A lone "(" or "," says nothing by itself but joins into a line that does.
        EXPECT_EQ(r.elements[0].text, c.joined) << c.first << " " << c.second;
    }
}

TEST_F(RefineTest, TextsNotSideBySideSiblingsOrOnOneRowOnlyNeverJoin) {
    // Another element between them.
    const auto between =
        read(window({withChildren(node("AXGroup", {0, 0, 400, 40}),
                                  {text("one", {10, 0, 40, 14}), node("AXImage", {50, 0, 2, 2}),
                                   text("two", {52, 0, 40, 14}), text("row", {10, 20, 40, 14})})}));
    EXPECT_THAT(texts(between), ElementsAre("one", "two", "row"));

    // A toolbar: every static text on one row.
    SimulatedInSitu other;
    other.loadWindow(
        window({withChildren(node("AXToolbar", {0, 0, 400, 20}),
                             {text("one", {10, 0, 40, 14}), text("two", {52, 0, 40, 14})})}));
    const auto toolbar =
        InSituText::readSync(other.element("window"), windowFrame, {&other.clock, {}});
    EXPECT_THAT(texts(toolbar), ElementsAre("one", "two"));
}

TEST_F(RefineTest, CutTextsShowTheirVisiblePartOrGoWhenThatSaysNothing) {
    // Characters laid out 8 pt apart: a frame narrower than the text cuts it at its edge.
    auto cut = [](std::string role, std::string value, std::vector<double> f) {
        return node(std::move(role), std::move(f),
                    {{"value", std::move(value)},
                     {"layout", json::object{{"lineHeight", 14}, {"charWidth", 8}}}});
    };
    const auto r = read(window({
        cut("AXStaticText", "A long label that the app has cut off", {10, 10, 80, 14}),
        cut("AXStaticText", "abc", {10, 40, 8, 14}),
        cut("AXStaticText", "\u2026\u2026\u2026\u2026\u2026\u2026 words", {10, 70, 8, 14}),
    }));
    ASSERT_EQ(r.elements.size(), 3u);
    EXPECT_EQ(r.elements[0].text, "A long lab\u2026");
    EXPECT_EQ(r.elements[1].text, "abc"); // three units are never cut
    // A static text whose visible part says nothing keeps its full text.
    EXPECT_EQ(r.elements[2].text, "\u2026\u2026\u2026\u2026\u2026\u2026 words");
}

TEST_F(RefineTest, AreasAreTheNearestScrollOrWebAreaElseTheWindow) {
    const auto r = read(window({
        withChildren(
            node("AXScrollArea", {0, 0, 400, 300}),
            {withChildren(node("AXList", {0, 0, 400, 600}), {text("in list", {10, 10, 100, 20})})}),
        text("loose", {500, 10, 100, 20}),
    }));
    ASSERT_EQ(r.elements.size(), 2u);
    EXPECT_EQ(r.elements[0].area, (Rect{0, 0, 400, 300}));
    EXPECT_EQ(r.elements[1].area, windowFrame);
}

TEST_F(RefineTest, AButtonOverAPieceOverlapsItButItsOwnScrollAreaDoesNot) {
    const auto r = read(window({
        withChildren(node("AXScrollArea", {0, 0, 400, 300}, {{"id", "scroll"}}),
                     {text("under the button", {10, 10, 200, 20})}),
        withChildren(node("AXToolbar", {0, 0, 400, 40}),
                     {node("AXButton", {100, 5, 40, 30}, {{"id", "button"}, {"title", "Go"}})}),
    }));
    ASSERT_FALSE(r.elements.empty());
    std::vector<ax::Element> over;
    for (const auto& o : r.elements[0].overlaps) {
        over.push_back(o.element);
    }
    EXPECT_THAT(over, ::testing::Contains(sim.element("button")));
    EXPECT_THAT(over, ::testing::Not(::testing::Contains(sim.element("scroll"))));
}

TEST_F(RefineTest, ContainersOfSeveralPiecesAreGroupsNamedByTheirLabel) {
    auto row = [](std::string t, double y) {
        return withChildren(node("AXRow", {0, y, 400, 20}, {{"description", t}}),
                            {text(t, {10, y, 100, 20})});
    };
    // A labelled list starts a region of its own, which names its pieces; a labelled container
    // inside the region is a group.
    const auto r =
        read(window({withChildren(node("AXGroup", {0, 0, 400, 200}, {{"description", "Inbox"}}),
                                  {row("Hello", 0), row("World", 30), row("Again", 60)})}));
    ASSERT_EQ(r.groups.size(), 1u);
    EXPECT_EQ(r.groups[0].kind, "group");
    EXPECT_EQ(r.groups[0].name, "Inbox");
    EXPECT_EQ(r.groups[0].parent, std::nullopt);
    ASSERT_EQ(r.elements.size(), 3u);
    for (const auto& e : r.elements) {
        EXPECT_EQ(e.group, 0) << e.text; // a row labelled by its one piece is no group
    }
}

TEST_F(RefineTest, NestedUnnamedContainersOfTheSamePiecesCollapseToTheOutermostNonGroup) {
    const auto r =
        read(window({withChildren(node("AXGroup", {0, 0, 400, 200}),
                                  {withChildren(node("AXRow", {0, 0, 400, 200}),
                                                {withChildren(node("AXGroup", {0, 0, 400, 200}),
                                                              {text("a", {10, 10, 40, 20}),
                                                               text("b", {10, 40, 40, 20})})})})}));
    ASSERT_EQ(r.groups.size(), 1u);
    EXPECT_EQ(r.groups[0].kind, "row");
    EXPECT_EQ(r.groups[0].name, std::nullopt);
}

TEST_F(RefineTest, AGroupInsideAGroupNamesItsParent) {
    const auto r = read(window({withChildren(
        node("AXGroup", {0, 0, 400, 200}, {{"description", "Mail"}}),
        {text("top", {10, 0, 40, 20}),
         withChildren(node("AXGroup", {0, 40, 400, 100}, {{"description", "Today"}}),
                      {text("a", {10, 50, 40, 20}), text("b", {10, 80, 40, 20})})})}));
    ASSERT_EQ(r.groups.size(), 2u);
    EXPECT_EQ(r.groups[0].name, "Mail");
    EXPECT_EQ(r.groups[1].name, "Today");
    EXPECT_EQ(r.groups[1].parent, 0);
    EXPECT_EQ(r.elements.at(0).group, 0);
    EXPECT_EQ(r.elements.at(1).group, 1);
}

TEST_F(RefineTest, BlocksAreVisibleContainersOfAUsefulSize) {
    const auto r = read(window({
        withChildren(node("AXGroup", {0, 0, 400, 100}, {{"id", "card"}}),
                     {text("in a card", {10, 10, 100, 20})}),
        node("AXGroup", {0, 200, 60, 100}),     // too narrow
        node("AXGroup", {0, 300, 400, 300}),    // too tall: over 0.4 of the window
        node("AXScrollArea", {0, 0, 800, 100}), // not a kind of block
    }));
    ASSERT_EQ(r.blocks.size(), 1u);
    EXPECT_EQ(r.blocks[0].element, sim.element("card"));
}
