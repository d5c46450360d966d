// An item drawn straight into its window's picture lands where the item lies, with the opacity
// it inherits and within its ancestors' clip, and draws again on the frame after an update.

#include "Torvane/kit/DirectPaintedItem.h"

#include <QPainter>
#include <QQuickWindow>
#include <gtest/gtest.h>

using torvane::messages::DirectPaintedItem;

namespace {

class Filled : public DirectPaintedItem {
public:
    using DirectPaintedItem::DirectPaintedItem;
    void paint(QPainter* painter) override {
        ++paints;
        painter->fillRect(QRectF(0, 0, width(), height()), Qt::red);
    }
    int paints = 0;
};

} // namespace

TEST(DirectPaintedItem, DrawsWhereItLiesWithItsOpacityAndClipAndAgainAfterAnUpdate) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QQuickWindow window;
    window.setColor(Qt::white);
    window.resize(100, 80);
    // A half-transparent ancestor that cuts its child's right part off.
    auto* holder = new QQuickItem(window.contentItem());
    holder->setPosition(QPointF(10, 10));
    holder->setSize(QSizeF(40, 40));
    holder->setOpacity(0.5);
    holder->setClip(true);
    auto* item = new Filled(holder);
    item->setPosition(QPointF(20, 5));
    item->setSize(QSizeF(60, 20));

    const QImage first = window.grabWindow().convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(first.isNull());
    EXPECT_GE(item->paints, 1);
    struct Spot {
        const char* what = "";
        QPoint at;
        bool drawn = false;
    };
    const Spot spots[] = {
        {"inside the item and the clip", {35, 20}, true},
        {"the item's top-left pixel", {30, 15}, true},
        {"left of the item", {28, 20}, false},
        {"above the item", {35, 13}, false},
        {"inside the item, right of the clip", {55, 20}, false},
        {"below the item", {35, 36}, false},
    };
    for (const auto& spot : spots) {
        const QColor c = first.pixelColor(spot.at);
        // Half red over white, or white.
        EXPECT_EQ(c.red(), 255) << spot.what;
        EXPECT_NEAR(c.green(), spot.drawn ? 128 : 255, 2) << spot.what;
    }

    const int before = item->paints;
    item->update();
    static_cast<void>(window.grabWindow());
    EXPECT_GT(item->paints, before) << "an update drew nothing in the next frame";
}
