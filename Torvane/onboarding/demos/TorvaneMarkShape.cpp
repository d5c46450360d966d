#include "Torvane/onboarding/demos/TorvaneMarkShape.h"

#include "Torvane/onboarding/demos/DemoGeometry.h"

#include <QPainter>
#include <QPen>

namespace torvane::onboarding::demos {

TorvaneMarkShape::TorvaneMarkShape(QQuickItem* parent)
    : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

QPainterPath TorvaneMarkShape::path(const QRectF& rect) {
    QPainterPath p;
    p.setFillRule(Qt::OddEvenFill);
    for (const QRectF& design : TorvaneMarkGeometry::designEllipses) {
        p.addEllipse(TorvaneMarkGeometry::map(design, rect));
    }
    return p;
}

void TorvaneMarkShape::setFillColor(const QColor& color) {
    if (color == fill_) {
        return;
    }
    fill_ = color;
    emit lookChanged();
    update();
}

void TorvaneMarkShape::setStrokeColor(const QColor& color) {
    if (color == stroke_) {
        return;
    }
    stroke_ = color;
    emit lookChanged();
    update();
}

void TorvaneMarkShape::setStrokeWidth(double width) {
    if (width == strokeWidth_) {
        return;
    }
    strokeWidth_ = width;
    emit lookChanged();
    update();
}

void TorvaneMarkShape::setInset(double inset) {
    if (inset == inset_) {
        return;
    }
    inset_ = inset;
    emit lookChanged();
    update();
}

void TorvaneMarkShape::paint(QPainter* painter) {
    const QPainterPath outline =
        path(QRectF(0, 0, width(), height()).adjusted(inset_, inset_, -inset_, -inset_));
    painter->setRenderHint(QPainter::Antialiasing);
    if (strokeWidth_ > 0 && stroke_.alpha() > 0) {
        QPen pen(stroke_, strokeWidth_, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
        pen.setMiterLimit(10);
        painter->strokePath(outline, pen);
    }
    painter->fillPath(outline, fill_);
}

} // namespace torvane::onboarding::demos

#include "moc_TorvaneMarkShape.cpp" // NOLINT(bugprone-suspicious-include)
