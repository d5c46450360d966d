// What one screen's corner guides draw, on the real painter into an image: the slots that lie
// on the screen, their surfaces in the view's coordinates, the dim with its holes, the
// outlines' styles as the highlight moves between two slots, and the window shape without a
// compositing manager.

#include "Torvane/overlays/dock/AmbientDockGuideLayers.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace torvane::overlays;
using C = AmbientDockCorner;
using L = AmbientDockGuideLayers;

namespace {

// The right-hand screen of two, and a rail of 52 × 200 at its corners (16 pt in).
const QRectF guideScreen(1440, 0, 1920, 1080);
const std::vector<AmbientDockSlot> guideSlots{
    {{6, C::topLeft}, {1456, 16, 52, 200}},
    {{6, C::topRight}, {3292, 16, 52, 200}},
    {{6, C::bottomLeft}, {1456, 864, 52, 200}},
    {{6, C::bottomRight}, {3292, 864, 52, 200}},
};
const AmbientDockSlot laptopGuideSlot{{5, C::bottomRight}, {1372, 684, 52, 200}};
const QColor guideAccent(0x0a, 0x84, 0xff);

QImage drawGuides(L& layers) {
    QImage image(guideScreen.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    layers.paint(&painter);
    return image;
}

} // namespace

TEST(AmbientDockGuideLayers, SlotsOnTheScreenInTheViewsOwnCoordinates) {
    auto all = guideSlots;
    all.insert(all.begin(), laptopGuideSlot);
    EXPECT_EQ(L::visibleSlots(all, guideScreen), guideSlots)
        << "the laptop's slot is not on the desk";
    EXPECT_EQ(L::visibleSlots(all, QRectF(0, 0, 1440, 900)),
              (std::vector<AmbientDockSlot>{laptopGuideSlot}));

    EXPECT_EQ(L::surface(guideSlots[3]), QRectF(3296, 868, 44, 192)) << "4 pt in on every side";
    // Centres from the screen's top-left corner.
    EXPECT_EQ(L::local(L::surface(guideSlots[0]), guideScreen), QPointF(42, 116));
    EXPECT_EQ(L::local(L::surface(guideSlots[3]), guideScreen), QPointF(1878, 964));
    EXPECT_EQ(L::surfacePath(guideSlots[3], guideScreen).boundingRect(),
              QRectF(1856, 868, 44, 192));
}

TEST(AmbientDockGuideLayers, TheDimCoversTheScreenButTheHolesOverlappingOnesIncluded) {
    const auto path = L::dimPath(guideSlots, guideScreen);
    EXPECT_EQ(path.fillRule(), Qt::OddEvenFill);
    EXPECT_TRUE(path.contains(QPointF(960, 540)));
    EXPECT_FALSE(path.contains(QPointF(42, 116))) << "a hole at the top left";
    EXPECT_FALSE(path.contains(QPointF(1878, 964)));
    EXPECT_TRUE(path.contains(QPointF(17, 13))) << "past the surface's rounded corner";

    // A rail taller than half the screen: its top and bottom holes overlap, and stay clear.
    const std::vector<AmbientDockSlot> tall{{{6, C::topLeft}, {1456, 16, 52, 700}},
                                            {{6, C::bottomLeft}, {1456, 364, 52, 700}}};
    const auto overlapping = L::dimPath(tall, guideScreen);
    EXPECT_FALSE(overlapping.contains(QPointF(42, 540)));
    EXPECT_TRUE(overlapping.contains(QPointF(960, 540)));
}

TEST(AmbientDockGuideLayers, OutlineStylesFromAnOrdinarySlotToTheTarget) {
    struct Case {
        double t;
        bool translucent;
        L::OutlineStyle style;
    };
    QColor faint(255, 255, 255);
    faint.setAlphaF(0.35f);
    QColor fill = guideAccent;
    fill.setAlphaF(0.25f);
    const Case cases[] = {
        {0, true, {faint, 1.5, true, QColor(Qt::transparent)}},
        {1, true, {guideAccent, 2, false, fill}},
        // Without a compositor: solid colours, no fill.
        {0, false, {QColor(Qt::white), 1.5, true, QColor(Qt::transparent)}},
        {1, false, {guideAccent, 2, false, QColor(Qt::transparent)}},
    };
    for (const auto& c : cases) {
        const auto style = L::outlineStyle(c.t, guideAccent, c.translucent);
        EXPECT_EQ(style.border.rgba(), c.style.border.rgba()) << c.t << c.translucent;
        EXPECT_EQ(style.width, c.style.width) << c.t << c.translucent;
        EXPECT_EQ(style.dashed, c.style.dashed) << c.t << c.translucent;
        EXPECT_EQ(style.fill.alpha(), c.style.fill.alpha()) << c.t << c.translucent;
    }
    // Half way the dashes are gone and the line is 1.75 pt.
    EXPECT_FALSE(L::outlineStyle(0.5, guideAccent, true).dashed);
    EXPECT_EQ(L::outlineStyle(0.5, guideAccent, true).width, 1.75);
}

TEST(AmbientDockGuideLayers, DrawsTheDimTheHolesAndTheHighlightAsItMoves) {
    AmbientDockGuideModel model;
    model.setSlotList(guideSlots);
    L layers;
    layers.setModel(&model);
    layers.setScreenFrame(guideScreen);
    layers.setAccentColor(guideAccent);

    auto image = drawGuides(layers);
    EXPECT_EQ(qAlpha(image.pixel(960, 540)), 189) << "black at 0.74";
    EXPECT_EQ(qRed(image.pixel(960, 540)), 0);
    EXPECT_EQ(qAlpha(image.pixel(42, 116)), 0) << "a clear hole";
    // The top left outline's left edge, dashed: the line at x 20 is drawn in some rows only.
    int drawn = 0;
    for (int y = 40; y < 190; ++y) {
        drawn += qAlpha(image.pixel(20, y)) > 0 ? 1 : 0;
    }
    EXPECT_GT(drawn, 50);
    EXPECT_LT(drawn, 120);

    // Aimed at the top left: it comes in as the highlight runs up.
    int switches = 0;
    QObject::connect(&layers, &L::targetSwitched, [&] { ++switches; });
    model.setTarget(guideSlots[0]);
    EXPECT_EQ(switches, 1);
    EXPECT_EQ(layers.highlight(), 0);
    EXPECT_EQ(qAlpha(drawGuides(layers).pixel(42, 116)), 0) << "not highlighted yet";
    layers.setHighlight(1);
    image = drawGuides(layers);
    const QColor hole = QColor::fromRgba(image.pixel(42, 116));
    EXPECT_NEAR(hole.alpha(), 64, 1) << "the guideAccent at 0.25";
    EXPECT_NEAR(hole.blue(), 255 * 0.25, 2);
    const QColor edge = QColor::fromRgba(image.pixel(20, 116));
    EXPECT_EQ(edge.alpha(), 255) << "a solid line 2 pt wide";
    EXPECT_NEAR(edge.blue(), 255, 2);

    // Aimed elsewhere: half way both are between; at the end the old one is ordinary again.
    model.setTarget(guideSlots[3]);
    layers.setHighlight(1);
    EXPECT_EQ(qAlpha(drawGuides(layers).pixel(42, 116)), 0);
    EXPECT_NEAR(qAlpha(drawGuides(layers).pixel(1878, 964)), 64, 1);
}

TEST(AmbientDockGuideLayers, WithoutACompositorOnlyTheOutlinesAndTheirShape) {
    AmbientDockGuideModel model;
    model.setSlotList(guideSlots);
    model.setTarget(guideSlots[1]);
    L layers;
    layers.setModel(&model);
    layers.setScreenFrame(guideScreen);
    layers.setTranslucent(false);
    layers.setHighlight(1);

    const auto image = drawGuides(layers);
    EXPECT_EQ(qAlpha(image.pixel(960, 540)), 0) << "no dim";
    EXPECT_EQ(qAlpha(image.pixel(1878, 116)), 0) << "no fill";

    const QRegion shape = layers.outlineRegion();
    EXPECT_FALSE(shape.contains(QPoint(960, 540)));
    EXPECT_FALSE(shape.contains(QPoint(1878, 116)));
    EXPECT_TRUE(shape.contains(QPoint(1856, 116))) << "the target's solid left edge";
    EXPECT_TRUE(shape.contains(QPoint(1899, 116))) << "and its right edge";
    EXPECT_FALSE(shape.contains(QPoint(1854, 116))) << "drawn inside the surface only";
    // The others are dashed: their edges have gaps.
    int covered = 0;
    for (int y = 40; y < 190; ++y) {
        covered += shape.contains(QPoint(20, y)) ? 1 : 0;
    }
    EXPECT_GT(covered, 50);
    EXPECT_LT(covered, 120);
}
