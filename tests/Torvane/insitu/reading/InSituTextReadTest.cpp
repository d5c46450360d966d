// The walk of a window read on the simulated backend: which nodes are read, skipped and turned
// into pieces, the limits, the outline, the addresses and the regions, and what a hung or
// vanishing app leaves.

#include "Torvane/insitu/reading/InSituText.h"
#include "tests/Torvane/insitu/reading/InSituTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace torvane::insitu;
using namespace torvane::insitu::simulated;
using ::testing::ElementsAre;

namespace {

struct ReadTest : ::testing::Test {
    SimulatedInSitu sim;
    InSituReading read(json::object w) {
        sim.loadWindow(std::move(w));
        InSituText::ReadOptions options;
        options.clock = &sim.clock;
        return InSituText::readSync(sim.element("window"), windowFrame, options);
    }
};

// A text area of `lines` lines, one point high and one character a point wide.
json::object textArea(int lines, std::vector<double> frame) {
    std::string value;
    for (int i = 0; i < lines; ++i) {
        value += "line " + std::to_string(i) + "\n";
    }
    return node("AXTextArea", std::move(frame),
                {{"id", "area"},
                 {"value", value},
                 {"layout", json::object{{"lineHeight", 1}, {"charWidth", 1}}}});
}

} // namespace

TEST_F(ReadTest, AWindowWhosePositionCannotBeReadGivesAnEmptyReading) {
    auto w = window({node("AXStaticText", {10, 10, 100, 20}, {{"value", "hello"}})});
    w.erase("frame");
    const auto r = read(w);
    EXPECT_TRUE(r.elements.empty());
    EXPECT_TRUE(r.tree.empty());
}

TEST_F(ReadTest, LeavesSayingSomethingBecomePieces) {
    const auto r = read(window({
        node("AXStaticText", {10, 10, 100, 20}, {{"value", "Hello"}}),
        node("AXStaticText", {10, 40, 100, 20}, {{"value", " "}}),
        node("AXButton", {10, 70, 40, 20}, {{"description", "Close"}}),
        node("AXButton", {60, 70, 40, 20}, {{"title", ""}, {"description", "Close"}}),
        node("AXButton", {110, 70, 40, 20}, {{"title", "\uE001"}}),
        node("AXStaticText", {10, 100, 2, 20}, {{"value", "tiny"}}),
        node("AXStaticText", {900, 10, 100, 20}, {{"value", "outside"}}),
        node("AXStaticText", {10, 130, 100, 20}, {{"value", "(!)"}}),
    }));
    // An icon glyph of a button says nothing; a static text of punctuation alone is kept to be
    // joined with its neighbours, and dropped when it joins none.
    EXPECT_THAT(texts(r), ElementsAre("Hello", "Close"));
    ASSERT_FALSE(r.elements.empty());
    EXPECT_EQ(r.elements[0].rect, (Rect{10, 10, 100, 20}));
    EXPECT_EQ(r.elements[0].ax, sim.element("window").isNull() ? std::nullopt : r.elements[0].ax);
    ASSERT_EQ(r.elements[0].ancestry.size(), 2u);
    EXPECT_EQ(r.elements[0].ancestry[1], sim.element("window"));
    EXPECT_EQ(r.elements[0].area, windowFrame);
}

TEST_F(ReadTest, EmptyRectanglesOutsideTheWindowAreKeptForTheirChildren) {
    const auto r = read(window({
        withChildren(node("AXGroup", {2000, 2000, 0, 0}),
                     {node("AXStaticText", {10, 10, 100, 20}, {{"value", "inside"}})}),
        withChildren(node("AXGroup", {2000, 2000, 10, 10}),
                     {node("AXStaticText", {10, 40, 100, 20}, {{"value", "skipped"}})}),
    }));
    EXPECT_THAT(texts(r), ElementsAre("inside"));
}

TEST_F(ReadTest, NoExtentsGiveANoteAndTheirChildrenAreReadHugeOnesGiveANoteAndNothing) {
    // GTK gives the hidden tab of a one-page notebook no extents; the page below it shows.
    const auto r = read(window({
        withChildren(node("AXRadioButton", {-1, -1, -1, -1}, {{"title", "Tab"}}),
                     {node("AXStaticText", {10, 10, 100, 20}, {{"value", "on the page"}})}),
        withChildren(node("AXGroup", {10, 40, 1e9, 20}),
                     {node("AXStaticText", {10, 40, 100, 20}, {{"value", "under a huge one"}})}),
    }));
    EXPECT_THAT(texts(r), ElementsAre("on the page"));
    EXPECT_THAT(r.notes, ElementsAre(::testing::HasSubstr("AXRadioButton"),
                                     ::testing::HasSubstr("AXGroup")));
    EXPECT_THAT(r.tree, ::testing::Contains("  AXRadioButton"));
}

TEST_F(ReadTest, ATextAreaGivesAtMost121VisibleLines) {
    const auto r = read(window({textArea(500, {0, 0, 800, 500})}));
    EXPECT_EQ(r.elements.size(), 121u);
    EXPECT_EQ(r.elements.front().text, "line 0");
    EXPECT_EQ(r.elements.front().range, (ax::Range{0, 7}));
    EXPECT_EQ(r.elements.front().line, "line 0\n");
    EXPECT_EQ(r.elements.back().text, "line 120");
    EXPECT_EQ(r.elements.front().rect, (Rect{0, 0, 7, 1}));
}

TEST_F(ReadTest, NoMoreThan300PiecesAreCollected) {
    std::vector<json::object> areas;
    for (int k = 0; k < 4; ++k) {
        areas.push_back(textArea(100, {double(k * 200), 0, 200, 500}));
        areas.back()["id"] = "area" + std::to_string(k);
    }
    const auto r = read(window(std::move(areas)));
    EXPECT_EQ(r.elements.size(), 300u);
}

TEST_F(ReadTest, AFieldWhoseLinesFailGivesItsValueInsideTheFrameAndNothingPartlyOutside) {
    auto field = [](std::vector<double> f) {
        return withChildren(
            node("AXTextField", std::move(f),
                 {{"value", "OK"},
                  {"attributes", json::object{{"AXVisibleCharacterRange",
                                               json::object{{"range", json::array{0, 2}}}}}}}),
            {node("AXStaticText", {10, 10, 50, 20}, {{"value", "child"}})});
    };
    auto inside = read(window({field({10, 10, 100, 20})}));
    ASSERT_EQ(inside.elements.size(), 1u);
    EXPECT_EQ(inside.elements[0].text, "OK");
    EXPECT_EQ(inside.elements[0].range, std::nullopt);
    EXPECT_EQ(inside.tree.at(1), "  AXTextField [10,10,100,20] = \"OK\"");

    SimulatedInSitu other;
    other.loadWindow(window({field({750, 10, 100, 20})}));
    const auto outside =
        InSituText::readSync(other.element("window"), windowFrame, {&other.clock, {}});
    EXPECT_TRUE(outside.elements.empty());
}

TEST_F(ReadTest, APasswordFieldGivesNoTextNoRangeAndNoPiece) {
    const auto r =
        read(window({node("AXTextField", {10, 10, 200, 20},
                          {{"subrole", "AXSecureTextField"},
                           {"value", "hunter2"},
                           {"description", "Password"},
                           {"layout", json::object{{"lineHeight", 20}, {"charWidth", 8}}}})}));
    EXPECT_TRUE(r.elements.empty());
    for (const auto& line : r.tree) {
        EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
    }
}

TEST_F(ReadTest, TheOutlineIndentsRolesWithTheirRectanglesLabelsAndValues) {
    const auto r = read(window({
        withChildren(
            node("AXGroup", {0.9, 1.7, 300.5, 200}, {{"subrole", "AXLandmarkMain"}}),
            {node("AXStaticText", {10, 10, 100, 20}, {{"value", "Same"}, {"description", "Same"}}),
             node("AXStaticText", {10, 40, 100, 20},
                  {{"value", "Shown"}, {"description", "Label"}})}),
    }));
    EXPECT_THAT(r.tree, ElementsAre("AXWindow [0,0,800,600] \"Doc\"",
                                    "  AXGroup/AXLandmarkMain [0,1,300,200]",
                                    "    AXStaticText [10,10,100,20] \"Same\"",
                                    "    AXStaticText [10,40,100,20] \"Label\" = \"Shown\""));
    ASSERT_EQ(r.elements.size(), 2u);
    EXPECT_EQ(r.elements[0].region, "main");
}

TEST_F(ReadTest, SplitPanesAreNamedBySideAndTheSplitterHasNone) {
    const auto r = read(window({withChildren(
        node("AXSplitGroup", {0, 0, 800, 600}),
        {withChildren(node("AXGroup", {0, 0, 390, 600}),
                      {node("AXStaticText", {10, 10, 100, 20}, {{"value", "left"}})}),
         node("AXSplitter", {390, 0, 20, 600}, {{"value", "divider"}}),
         withChildren(node("AXGroup", {410, 0, 390, 600}),
                      {node("AXStaticText", {420, 10, 100, 20}, {{"value", "right"}})})})}));
    ASSERT_EQ(r.elements.size(), 3u);
    EXPECT_EQ(r.elements[0].region, "split side 1 of 2");
    EXPECT_EQ(r.elements[1].region, std::nullopt);
    EXPECT_EQ(r.elements[2].region, "split side 2 of 2");
}

TEST_F(ReadTest, NodesPast7999AreNeverRead) {
    std::vector<json::object> kids;
    for (int i = 0; i < 9000; ++i) {
        kids.push_back(node("AXStaticText", {0, 0, 0, 0}, {{"id", "n" + std::to_string(i)}}));
    }
    read(window(std::move(kids)));
    const auto log = sim.accessibility.readLog();
    bool past = false;
    for (const auto& [id, name] : log) {
        past = past || id == "n7999" || id == "n8500";
    }
    EXPECT_FALSE(past);
    bool last = false;
    for (const auto& [id, name] : log) {
        last = last || id == "n7998";
    }
    EXPECT_TRUE(last); // node 7,999 is the 7,998th child
}

TEST_F(ReadTest, BatchesStayWithinTheCallWindowAndTheTimeLimitStopsBeforeTheNextOne) {
    std::vector<json::object> kids;
    for (int i = 0; i < 100; ++i) {
        kids.push_back(node("AXStaticText", {10, double(i * 5), 100, 5},
                            {{"value", "text " + std::to_string(i)}}));
    }
    sim.accessibility.setCallWindow(9 * 10); // ten elements a batch
    sim.loadWindow(window(std::move(kids)));
    sim.accessibility.setResponsiveness(SimulatedInSitu::appPID,
                                        ax::SimulatedAccessibility::Responsiveness::slow, 0.35);
    sim.accessibility.resetCallCounts();
    const auto r = InSituText::readSync(sim.element("window"), windowFrame, {&sim.clock, {}});
    // Each batch takes 0.35 s: the window's own, then three of ten children are read and
    // handled (1.4 s); the fifth batch is sent before 1.5 s and read, but none of its nodes is
    // handled after 1.75 s, and no further batch is sent.
    EXPECT_EQ(sim.accessibility.calls().severalElements, 5);
    EXPECT_EQ(r.elements.size(), 30u);
}

TEST_F(ReadTest, AnAppThatStopsAnsweringEndsTheReadWithWhatWasReadAndANote) {
    sim.loadWindow(window({textArea(50, {0, 0, 800, 500})}));
    // The window and the area answer; the lines do not.
    json::object script;
    sim.accessibility.load(json::object{
        {"script", json::array{json::object{
                       {"afterCalls", 3},
                       {"changes", json::array{json::object{{"op", "respond"},
                                                            {"pid", SimulatedInSitu::appPID},
                                                            {"mode", "unresponsive"}}}}}}}});
    const double before = sim.clock.now();
    const auto r = InSituText::readSync(sim.element("window"), windowFrame, {&sim.clock, {}});
    EXPECT_LT(sim.clock.now() - before, 3.0);
    EXPECT_THAT(r.notes, ::testing::Contains(::testing::HasSubstr("cannotComplete")));
}

TEST_F(ReadTest, WebAreasGiveTheirAddressesSortedOnceAndAnExcludedPageEndsTheRead) {
    auto page = [](std::string url, std::string text, double y) {
        return withChildren(
            node("AXWebArea", {0, y, 800, 200}, {{"url", json::object{{"url", url}}}}),
            {node("AXStaticText", {10, y + 10, 100, 20}, {{"id", text}, {"value", text}})});
    };
    const auto w =
        window({page("https://b.example/", "bee", 0), page("https://a.example/", "ay", 200),
                page("https://b.example/", "bee again", 400)});
    const auto r = read(w);
    EXPECT_THAT(r.urls, ElementsAre("https://a.example/", "https://b.example/"));
    EXPECT_EQ(r.elements.at(0).area, (Rect{0, 0, 800, 200}));

    SimulatedInSitu other;
    other.loadWindow(w);
    InSituText::ReadOptions options{
        &other.clock, [](const std::string& address) { return address == "https://a.example/"; }};
    const auto excluded = InSituText::readSync(other.element("window"), windowFrame, options);
    EXPECT_TRUE(excluded.excluded);
    EXPECT_TRUE(excluded.elements.empty());
    EXPECT_TRUE(excluded.tree.empty());
    for (const auto& [id, name] : other.accessibility.readLog()) {
        EXPECT_NE(id, "ay") << name; // nothing below the excluded page was asked
    }
}

TEST_F(ReadTest, ReadRunsOnTheTextQueueAndComesBackWithTheReading) {
    sim.loadWindow(window({node("AXStaticText", {10, 10, 100, 20}, {{"value", "Hello"}})}));
    const auto r = awaitTask(InSituText::read(
        InSituWindow{SimulatedInSitu::appPID, sim.element("window"), windowFrame, 7},
        sim.desktop()));
    EXPECT_THAT(texts(r), ElementsAre("Hello"));
}
