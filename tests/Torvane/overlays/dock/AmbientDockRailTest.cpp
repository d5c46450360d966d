// The rail's rules as tables: how far a row's light reaches in each corner, the lift scale, the
// side bar's tint, a row's accessible name, the icon slot during a hop and the
// item icon's choice; and the dismiss mark, whose one odd-even path leaves the cross open.

#include "Torvane/overlays/dock/AmbientDockRail.h"

#include <QColor>
#include <gtest/gtest.h>

using namespace torvane::overlays;
using IconContent = AmbientDockRail::IconContent;
using ItemIcon = AmbientDockRail::ItemIcon;

TEST(AmbientDockRail, ARowsLightReachesFourOnTheScreenEdgeAndTenInward) {
    struct Case {
        bool isLeft, isTop;
        double cornerEnd, farEnd;
        RailReach want;
    };
    const Case cases[] = {
        {true, true, 4, 0, {4, 4, 0, 10}},
        {true, false, 4, 0, {0, 4, 4, 10}},
        {false, true, 4, 4, {4, 10, 4, 4}},
        {false, false, 0, 4, {4, 10, 0, 4}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AmbientDockRail::rowReach(c.isLeft, c.isTop, c.cornerEnd, c.farEnd), c.want)
            << c.isLeft << c.isTop << c.cornerEnd << c.farEnd;
    }
}

TEST(AmbientDockRail, TheLiftGrowsTheRailByAboutEightPointsAndNeverPastSixPercent) {
    struct Case {
        int items;
        bool showsHide;
        double rowHeight, want;
    };
    const Case cases[] = {
        // No items: 38 + 16 = 54 high, 54 / 46 is past the cap.
        {0, false, 38, 1.06},
        {0, true, 38, 1.06},
        // 5 + 38 × 6 + 16 = 249.
        {4, true, 38, 249.0 / 241.0},
        {20, true, 40, (5 + 40 * 22 + 16.0) / (5 + 40 * 22 + 8.0)},
    };
    for (const auto& c : cases) {
        const double lift = AmbientDockRail::liftScale(c.items, c.showsHide, c.rowHeight);
        EXPECT_DOUBLE_EQ(lift, c.want) << c.items << " items";
        EXPECT_LE(lift, 1.06);
        EXPECT_GT(lift, 1.0);
    }
}

TEST(AmbientDockRail, TheBarIsWhiteWhenPinnedAndTintedOnlyWhileHovered) {
    const QColor primary(20, 30, 40);
    struct Case {
        bool pinned, hovered, unread;
        std::optional<double> alpha; // of the primary colour; absent: no bar
        bool white;
    };
    const Case cases[] = {
        {true, true, true, std::nullopt, true},    {true, false, false, std::nullopt, true},
        {false, true, true, 0.55, false},          {false, true, false, 0.2475, false},
        {false, false, true, std::nullopt, false}, {false, false, false, std::nullopt, false},
    };
    for (const auto& c : cases) {
        const auto bar = AmbientDockRail::barColor(c.pinned, c.hovered, c.unread, primary);
        if (c.white) {
            ASSERT_TRUE(bar);
            EXPECT_EQ(*bar, QColor(Qt::white));
        } else if (c.alpha) {
            ASSERT_TRUE(bar);
            EXPECT_EQ(bar->rgb(), primary.rgb());
            EXPECT_NEAR(bar->alphaF(), *c.alpha, 1e-3);
        } else {
            EXPECT_FALSE(bar) << c.pinned << c.hovered << c.unread;
        }
    }
    // The primary colour's own alpha scales with the tint.
    QColor faint = primary;
    faint.setAlphaF(0.5F);
    EXPECT_NEAR(AmbientDockRail::barColor(false, true, true, faint)->alphaF(), 0.275, 1e-3);
}

TEST(AmbientDockRail, ARowIsNamedByItsLabelAndMessage) {
    EXPECT_EQ(AmbientDockRail::accessibleName("Flights", "Found three"), "Flights. Found three");
    EXPECT_EQ(AmbientDockRail::accessibleName("", "Found three"), "Found three");
    EXPECT_EQ(AmbientDockRail::accessibleName("Needs input", ""), "Needs input");
    EXPECT_EQ(AmbientDockRail::accessibleName("", ""), "");
}

TEST(AmbientDockRail, AHopArrivingAtARowShowsTheRingTheFillOrNoIcon) {
    struct Case {
        QString arriving;
        bool fills;
        QString filled;
        IconContent content;
        double opacity;
    };
    const Case cases[] = {
        {"c1", true, "", IconContent::Ring, 1},
        // A filling arrival keeps the ring even while its row is marked filled.
        {"c1", true, "c1", IconContent::Ring, 1},
        {"", false, "c1", IconContent::Fill, 1},
        {"c2", true, "c1", IconContent::Fill, 1},
        // Not filling: the icon waits, hidden, for the landing.
        {"c1", false, "", IconContent::Item, 0},
        {"c2", false, "", IconContent::Item, 1},
        {"", false, "", IconContent::Item, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AmbientDockRail::iconContent("c1", c.arriving, c.fills, c.filled), c.content)
            << c.arriving.toStdString() << c.fills << c.filled.toStdString();
        EXPECT_EQ(AmbientDockRail::iconOpacity("c1", c.arriving, c.fills), c.opacity);
    }
}

TEST(AmbientDockRail, TheItemIconTakesTheMeetingThenTheRunThenTheMorningBrief) {
    struct Case {
        bool meeting, running;
        std::optional<bool> brief;
        ItemIcon want;
    };
    const Case cases[] = {
        {true, true, true, ItemIcon::Meeting},          {false, true, true, ItemIcon::Running},
        {false, false, true, ItemIcon::MorningBrief},   {false, false, false, ItemIcon::Symbol},
        {false, false, std::nullopt, ItemIcon::Symbol},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AmbientDockRail::itemIcon(c.meeting, c.running, c.brief), c.want);
    }
}

TEST(AmbientDockRail, TheDismissMarkIsADiscWithTheCrossCutOut) {
    const QPainterPath mark = AmbientDockRail::dismissMark();
    EXPECT_EQ(mark.fillRule(), Qt::OddEvenFill);
    EXPECT_EQ(mark.boundingRect(), QRectF(0, 0, 14, 14));
    // The cross runs from (4, 4) to (10, 10) and from (10, 4) to (4, 10), 2.4 pt wide: its
    // centre, its arms and its round caps are open; the disc around it is filled.
    for (const QPointF open :
         {QPointF(7, 7), QPointF(5.5, 5.5), QPointF(8.5, 5.5), QPointF(5.5, 8.5), QPointF(8.5, 8.5),
          QPointF(3.5, 3.5), QPointF(10.5, 10.5)}) {
        EXPECT_FALSE(mark.contains(open)) << open.x() << "," << open.y();
    }
    for (const QPointF filled : {QPointF(7, 4.5), QPointF(7, 9.5), QPointF(4.5, 7), QPointF(9.5, 7),
                                 QPointF(7, 1), QPointF(3, 3)}) {
        EXPECT_TRUE(mark.contains(filled)) << filled.x() << "," << filled.y();
    }
    EXPECT_FALSE(mark.contains(QPointF(0.5, 0.5))); // outside the disc

    // The two strokes of the cross, in that order.
    const QPainterPath cross = AmbientDockRail::crossPath(QRectF(0, 0, 6, 6));
    ASSERT_EQ(cross.elementCount(), 4);
    EXPECT_TRUE(cross.elementAt(0).isMoveTo());
    EXPECT_EQ(QPointF(cross.elementAt(1)), QPointF(6, 6));
    EXPECT_EQ(QPointF(cross.elementAt(2)), QPointF(6, 0));
    EXPECT_EQ(QPointF(cross.elementAt(3)), QPointF(0, 6));

    // What QML fills is the same path.
    const QString data = AmbientDockRail::dismissMarkPath();
    EXPECT_TRUE(data.startsWith("M "));
    EXPECT_TRUE(data.endsWith("Z"));
    EXPECT_GE(data.count('M'), 2);
}
