#include "Torvane/onboarding/showme/GhostCursor.h"

#include "Torvane/onboarding/demos/TourCursorShape.h"
#include "platform/cursor/SystemCursorImages.h"

#include <QPainter>
#include <QPainterPath>

namespace torvane::onboarding::showme {

GhostCursor::GhostCursor(QQuickItem* parent)
    : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    std::tie(image_, hot_) = imageFor(cursor_);
    place();
}

std::pair<QImage, QPoint> GhostCursor::kitArrow() {
    // The sign-in tour's arrow, black with a white edge, its tip the hot spot.
    QImage image(QSize(14, 20), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addPolygon(demos::TourCursorShape::path(QRectF(1, 1, 11, 17)));
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(Qt::black);
    p.drawPath(path);
    return {image, QPoint(1, 1)};
}

std::pair<QImage, QPoint> GhostCursor::kitIBeam() {
    QImage image(QSize(9, 18), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.moveTo(1.5, 1.5);
    path.lineTo(7.5, 1.5);
    path.moveTo(4.5, 1.5);
    path.lineTo(4.5, 16.5);
    path.moveTo(1.5, 16.5);
    path.lineTo(7.5, 16.5);
    p.setPen(QPen(Qt::white, 3));
    p.drawPath(path);
    p.setPen(QPen(Qt::black, 1.2));
    p.drawPath(path);
    return {image, QPoint(4, 9)};
}

std::pair<QImage, QPoint> GhostCursor::imageFor(const QString& cursor) {
    const bool beam = cursor == QStringLiteral("iBeam");
    if (const auto theme = platform::cursor::systemCursorImage(beam ? QStringLiteral("xterm")
                                                                    : QStringLiteral("left_ptr"))) {
        return {theme->image, theme->hotSpot};
    }
    return beam ? kitIBeam() : kitArrow();
}

void GhostCursor::setCursor(const QString& cursor) {
    if (cursor == cursor_) {
        return;
    }
    cursor_ = cursor;
    std::tie(image_, hot_) = imageFor(cursor_);
    emit cursorChanged();
    place();
    update();
}

void GhostCursor::setAt(QPointF at) {
    if (at == at_) {
        return;
    }
    at_ = at;
    emit atChanged();
    place();
}

void GhostCursor::setPressed(bool pressed) {
    if (pressed == pressed_) {
        return;
    }
    pressed_ = pressed;
    emit pressedChanged();
    update();
}

void GhostCursor::place() {
    // The hot spot lies on `at`, pressed or not (the press shrinks about it).
    setSize(QSizeF(image_.size()));
    setPosition(at_ - QPointF(hot_));
}

void GhostCursor::paint(QPainter* painter) {
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setOpacity(0.9);
    if (pressed_) {
        painter->translate(QPointF(hot_));
        painter->scale(0.85, 0.85);
        painter->translate(-QPointF(hot_));
    }
    painter->drawImage(QPointF(0, 0), image_);
}

} // namespace torvane::onboarding::showme

#include "moc_GhostCursor.cpp" // NOLINT(bugprone-suspicious-include)
