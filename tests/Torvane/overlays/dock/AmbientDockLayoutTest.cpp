// The dock's corners and placements, its frames and sizes in top-left coordinates, and the
// label measures behind its widths, in the app's fonts.

#include "Torvane/overlays/dock/AmbientDockLayout.h"

#include <QFontMetricsF>
#include <gtest/gtest.h>

using namespace torvane::overlays;
using torvane::platform::windows::DisplayScreen;
namespace L = AmbientDockLayout;
using C = AmbientDockCorner;

namespace {

TEST(AmbientDockCornerTest, ReadsOnlyItsFourTextsAndKnowsItsEdges) {
    struct Case {
        C corner;
        const char* text;
        bool top;
        bool left;
    };
    const Case cases[] = {
        {C::topLeft, "topLeft", true, true},
        {C::topRight, "topRight", true, false},
        {C::bottomLeft, "bottomLeft", false, true},
        {C::bottomRight, "bottomRight", false, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(allCorners[i], c.corner);
        EXPECT_EQ(rawValue(c.corner), c.text);
        EXPECT_EQ(cornerNamed(c.text), c.corner);
        EXPECT_EQ(isTop(c.corner), c.top) << c.text;
        EXPECT_EQ(isLeft(c.corner), c.left) << c.text;
    }
    for (const char* other : {"top", "", "TopLeft", "bottom_right", "topLeft "}) {
        EXPECT_EQ(cornerNamed(other), std::nullopt) << '"' << other << '"';
    }
}

TEST(AmbientDockPlacementTest, NamesAScreenByItsDisplayNumberElseTheMainScreen) {
    EXPECT_EQ((AmbientDockPlacement{}), (AmbientDockPlacement{0, C::bottomRight}));
    EXPECT_NE((AmbientDockPlacement{1, C::topLeft}), (AmbientDockPlacement{2, C::topLeft}));
    EXPECT_NE((AmbientDockPlacement{1, C::topLeft}), (AmbientDockPlacement{1, C::topRight}));

    const DisplayScreen left{{0, 0, 1440, 900}, {0, 0, 1440, 875}, 0, "left", "DP-1"};
    const DisplayScreen right{{1440, 0, 1920, 1080}, {1440, 0, 1920, 1080}, 7, "right", "DP-2"};
    const std::vector<DisplayScreen> both{left, right};
    struct Case {
        std::uint32_t displayID;
        std::optional<DisplayScreen> main;
        std::optional<DisplayScreen> placed;
    };
    const Case cases[] = {
        {7, left, right},
        // A screen numbered 0 is found by a placement on display 0.
        {0, right, left},
        // Gone: the main screen, else the first.
        {9, right, right},
        {9, std::nullopt, left},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(placedScreen(both, c.main, {c.displayID, C::topLeft}), c.placed) << c.displayID;
    }
    EXPECT_EQ(placedScreen({}, std::nullopt, {}), std::nullopt);

    torvane::platform::windows::SimulatedDisplayScreens scripted(both, 1);
    EXPECT_EQ(placedScreen(scripted, {3, C::topLeft}), right);
}

TEST(AmbientDockLayoutTest, RailHeightCountsRowsDividerAndPadding) {
    struct Case {
        int suggestions, results;
        double rowHeight;
        bool hide;
        double height;
    };
    const Case cases[] = {
        {0, 0, 38, false, 54},          // the last row only, no divider
        {0, 0, 38, true, 92},           // and the hide row
        {2, 1, 38, true, 211},          // 5 + 5 rows + 16
        {1, 0, 40, false, 5 + 80 + 16}, // larger rows
    };
    for (const auto& c : cases) {
        EXPECT_EQ(L::railHeight(c.suggestions, c.results, c.rowHeight, c.hide), c.height)
            << c.suggestions << "+" << c.results << " hide " << c.hide;
    }
}

TEST(AmbientDockLayoutTest, PanelSitsInsetInEachCornerOfTheVisibleFrame) {
    struct Case {
        Rect visible;
        C corner;
        Rect frame;
    };
    const Case cases[] = {
        {{0, 0, 1440, 875}, C::bottomRight, {1372, 659, 52, 200}},
        {{0, 0, 1440, 875}, C::topRight, {1372, 16, 52, 200}},
        {{0, 0, 1440, 875}, C::topLeft, {16, 16, 52, 200}},
        {{0, 0, 1440, 875}, C::bottomLeft, {16, 659, 52, 200}},
        // Below a 25 pt top panel, and on a second screen to the right.
        {{0, 25, 1440, 875}, C::bottomRight, {1372, 684, 52, 200}},
        {{0, 25, 1440, 875}, C::topLeft, {16, 41, 52, 200}},
        {{1440, 0, 1920, 1080}, C::bottomLeft, {1456, 864, 52, 200}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(L::panelFrame({52, 200}, c.visible, c.corner), c.frame) << rawValue(c.corner);
    }
}

TEST(AmbientDockLayoutTest, ItemCentresStepDownFromTheTopPadding) {
    const Rect dock{100, 300, 52, 250};
    struct Case {
        int index;
        bool homeFirst, hideFirst;
        double y;
    };
    const Case cases[] = {
        {0, false, false, 300 + 8 + 19},         {2, false, false, 300 + 8 + 2.5 * 38},
        {0, true, false, 300 + 8 + 43 + 19},     {0, false, true, 300 + 8 + 38 + 19},
        {1, true, true, 300 + 8 + 43 + 38 + 57},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(L::itemCenterY(c.index, dock, 38, c.homeFirst, c.hideFirst), c.y)
            << c.index << " " << c.homeFirst << c.hideFirst;
    }
}

TEST(AmbientDockLayoutTest, DetailCardOpensBesideTheRailInsideTheVisibleFrame) {
    const Rect visible{0, 25, 1440, 875};
    const Rect rightRail{1364, 500, 60, 200}; // rail with its gap
    const Rect leftRail{16, 500, 60, 200};
    struct Case {
        const char* what;
        Size size;
        Rect beside;
        C corner;
        double centre;
        Rect frame;
    };
    const Case cases[] = {
        {"centred, to the left", {320, 200}, rightRail, C::bottomRight, 600, {1044, 500, 320, 200}},
        {"centred, to the right", {320, 200}, leftRail, C::topLeft, 600, {76, 500, 320, 200}},
        {"held above the bottom inset",
         {320, 200},
         rightRail,
         C::bottomRight,
         850,
         {1044, 900 - 16 - 200, 320, 200}},
        {"held below the top inset", {320, 200}, rightRail, C::topRight, 30, {1044, 41, 320, 200}},
        {"taller than the room: top inset wins",
         {320, 900},
         rightRail,
         C::bottomRight,
         600,
         {1044, 41, 320, 900}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(L::detailFrame(c.size, c.beside, c.corner, c.centre, visible), c.frame) << c.what;
    }
    EXPECT_EQ(L::resizedFramePreservingTopLeft({10, 20, 52, 200}, {120, 90}),
              (Rect{10, 20, 120, 90}));
}

TEST(AmbientDockLayoutTest, RowHeightGrowsOnlyPastTwentyPointLabels) {
    const std::pair<double, double> cases[] = {{13, 38}, {20, 38}, {20.1, 39}, {21, 40}, {8, 38}};
    for (const auto& [size, height] : cases) {
        EXPECT_EQ(dockRowHeight(size), height) << size;
    }
}

TEST(AmbientDockLayoutTest, LabelsAndHideRowFollowPointerPinAndRepositioning) {
    struct Case {
        const char* what;
        DockLabelState s;
        bool labels, hide;
    };
    auto state = [](auto f) {
        DockLabelState s;
        f(s);
        return s;
    };
    const Case cases[] = {
        {"nothing", {}, false, false},
        {"repositioning beats all", state([](auto& s) {
             s.isRepositioning = s.hasWalkthroughItem = s.isRailHovered = s.hasPinnedItem = true;
         }),
         false, false},
        {"walkthrough", state([](auto& s) { s.hasWalkthroughItem = s.isCardAway = true; }), true,
         true},
        {"rail hovered", state([](auto& s) { s.isRailHovered = s.isCardAway = true; }), true, true},
        {"row hovered, nothing pinned", state([](auto& s) { s.hasHoveredItem = true; }), true,
         true},
        {"row hovered, card away", state([](auto& s) { s.hasHoveredItem = s.isCardAway = true; }),
         true, true},
        {"pinned", state([](auto& s) { s.hasPinnedItem = true; }), true, true},
        {"pinned, card away", state([](auto& s) { s.hasPinnedItem = s.isCardAway = true; }), false,
         false},
        {"pinned, card away, row hovered",
         state([](auto& s) { s.hasPinnedItem = s.isCardAway = s.hasHoveredItem = true; }), false,
         true},
        {"pinned, card away, card hovered",
         state([](auto& s) { s.hasPinnedItem = s.isCardAway = s.isCardHovered = true; }), false,
         true},
        {"card hovered", state([](auto& s) { s.isCardHovered = true; }), true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(showsIconLabels(c.s), c.labels) << c.what;
        EXPECT_EQ(showsHideRow(c.s), c.hide) << c.what;
    }
}

TEST(AmbientDockLayoutTest, PanelSizesFoldedOpenAndWithoutAScreen) {
    // Folded: the panel keeps the rail's width while the surface is narrower.
    EXPECT_EQ(dockPanelWidth(false, 120), 52);
    EXPECT_EQ(surfaceWidth(120, false), 44);
    EXPECT_EQ(dockPanelWidth(true, 120), 194);
    EXPECT_EQ(surfaceWidth(120, true), 178);
    EXPECT_EQ(rowsWidth(120), 164);

    const Rect visible{0, 0, 1440, 875};
    struct Case {
        const char* what;
        int items;
        std::optional<Rect> frame;
        bool hide;
        double panelHeight, openHeight;
    };
    const Case cases[] = {
        {"three items", 3, visible, true, 211, 211},
        {"three items, no hide row", 3, visible, false, 173, 211},
        {"no items", 0, visible, false, 54, 92},
        {"held to the frame less the insets", 30, visible, true, 843, 843},
        // Without a screen the frame is empty: nothing to draw, never a negative height.
        {"no screen", 3, std::nullopt, true, 0, 0},
        {"a frame lower than the insets", 3, Rect{0, 0, 800, 20}, true, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dockPanelHeight(c.items, 38, c.frame, c.hide), c.panelHeight) << c.what;
        const auto open = openPanelSize(120, c.items, 38, c.frame);
        EXPECT_EQ(open, (Size{194, c.openHeight})) << c.what;
    }
    EXPECT_EQ(dockHeight(3, 38, Rect{}, true), 0);
}

class AmbientDockLabelsTest : public ::testing::Test {
protected:
    static double widest(const std::vector<QString>& texts, double size) {
        const QFontMetricsF bold(AmbientDockLabels::labelFont(size, QFont::Bold));
        double w = 0;
        for (const auto& t : texts) {
            w = std::max(w, bold.horizontalAdvance(t.toUpper()));
        }
        return w;
    }
};

TEST_F(AmbientDockLabelsTest, LastRowWidthIsTwiceTheWiderLabelPlus61) {
    for (double size : {11.0, 13.0, 21.0}) {
        const QFontMetricsF medium(AmbientDockLabels::labelFont(size, QFont::Medium));
        const double m = std::max(std::ceil(medium.horizontalAdvance(QStringLiteral("ASK"))),
                                  std::ceil(medium.horizontalAdvance(QStringLiteral("HOME"))));
        EXPECT_EQ(AmbientDockLabels::lastRowLabelWidth(size), 2 * m + 61) << size;
        EXPECT_EQ(AmbientDockLabels::labelWidth(QStringLiteral("Home"), size),
                  std::ceil(medium.horizontalAdvance(QStringLiteral("HOME"))));
    }
}

TEST_F(AmbientDockLabelsTest, ContentWidthLiesBetweenTheLastRowAndTheCap) {
    const double size = 13;
    const double lastRow = AmbientDockLabels::lastRowLabelWidth(size);
    struct Case {
        const char* what;
        std::vector<std::string> titles;
    };
    const Case cases[] = {
        {"no items: the hide row's label still counts", {}},
        {"short titles", {"Mail", "Plan"}},
        {"a middling title", {"Quarterly budget"}},
        {"a long title is cut at the cap",
         {"Reconcile every invoice from the northwind account since March"}},
        {"upper-cased before measuring", {"ünïcode straße"}},
    };
    for (const auto& c : cases) {
        AmbientDockLabels labels;
        std::vector<QString> all{AmbientDockLabels::hideRowLabel()};
        for (const auto& t : c.titles) {
            all.push_back(QString::fromStdString(t));
        }
        const double expected =
            std::min(std::max(std::ceil(widest(all, size)) + 12, lastRow), 180.0);
        const double width = labels.labelContentWidth(c.titles, size);
        EXPECT_EQ(width, expected) << c.what;
        EXPECT_LE(width, 180) << c.what;
        EXPECT_GE(width, std::min(lastRow, 180.0)) << c.what;
    }
}

TEST_F(AmbientDockLabelsTest, ContentWidthIsMeasuredAgainOnlyForNewTitlesOrSize) {
    AmbientDockLabels labels;
    const std::vector<std::string> one{"Mail"};
    const std::vector<std::string> longer{"Mail", "Budget review notes"};
    const double first = labels.labelContentWidth(one, 13);
    EXPECT_EQ(labels.labelContentWidth(one, 13), first);
    EXPECT_GT(labels.labelContentWidth(longer, 13), first);
    EXPECT_GT(labels.labelContentWidth(longer, 17), labels.labelContentWidth(longer, 13));
    EXPECT_EQ(labels.labelContentWidth(one, 13), first);
    // Over rows of any kind, read through their titles.
    struct Row {
        std::string title;
    };
    const std::vector<Row> rows{{"Mail"}, {"Budget review notes"}};
    EXPECT_EQ(labels.labelContentWidth(
                  rows, [](const Row& r) { return r.title; }, 13),
              labels.labelContentWidth(longer, 13));
}

TEST_F(AmbientDockLabelsTest, InkSpansThePaintedPixelsOfTheText) {
    const QFont font = AmbientDockLabels::labelFont(13, QFont::Medium);
    const QFontMetricsF metrics(font);
    const auto home = AmbientDockLabels::labelInk(QStringLiteral("Home"), 13);
    EXPECT_EQ(home, AmbientDockLabels::ink(QStringLiteral("HOME"), font));
    EXPECT_GT(home.width, 0);
    EXPECT_NEAR(home.lead + home.width + home.trail, metrics.horizontalAdvance("HOME"), 1e-9);
    // Painted pixels sit inside the advance box, give or take a side bearing.
    EXPECT_LT(std::abs(home.lead), 3);
    EXPECT_LT(std::abs(home.trail), 3);
    // A space paints nothing: all of it is trail.
    const auto space = AmbientDockLabels::ink(QStringLiteral(" "), font);
    EXPECT_EQ(space.width, 0);
    EXPECT_EQ(space.trail, metrics.horizontalAdvance(" "));
}

TEST_F(AmbientDockLabelsTest, GlyphsAndGapsOfTheLastRow) {
    const auto ask = AmbientDockLabels::askGlyph();
    // Scanned from the icon: inside its 14 pt square, not the ±8 pt stand-in.
    EXPECT_GE(ask.left, -7);
    EXPECT_LE(ask.right, 7);
    EXPECT_LT(ask.left, ask.right);
    EXPECT_EQ(AmbientDockLabels::homeGlyph(), (GlyphExtent{-5.006433566433567, 5.006433566433567}));

    for (double size : {9.0, 13.0, 21.0, 30.0}) {
        for (auto corner : allCorners) {
            const double gap = AmbientDockLabels::labelIconGap(size, corner);
            EXPECT_GE(gap, 2) << size << " " << rawValue(corner);
            const auto ink = AmbientDockLabels::labelInk(QStringLiteral("Home"), size);
            const double m = (AmbientDockLabels::lastRowLabelWidth(size) - 61) / 2;
            // The Home mark is symmetric: its half-width on the label's side either way.
            const double g = 5.006433566433567;
            const double s = isLeft(corner) ? ink.lead : ink.trail;
            EXPECT_NEAR(gap, std::max(2.0, m - 3 + g - ink.width - s), 1e-9);
            // The pair is centred by a small shift, never by moving past the glyph.
            EXPECT_LT(std::abs(AmbientDockLabels::askInkShift(size, corner)), 8);
        }
    }
}

} // namespace
