#include "Torvane/kit/SoftShadowPicture.h"

#include <QPainter>
#include <algorithm>

namespace torvane::messages {

SoftShadowPicture::SoftShadowPicture(QQuickItem* parent)
    : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

template <typename T>
void SoftShadowPicture::change(T& field, const T& value) {
    if (field == value) {
        return;
    }
    field = value;
    emit lookChanged();
    update();
}

void SoftShadowPicture::setCornerRadius(double radius) {
    change(cornerRadius_, radius);
}

void SoftShadowPicture::setReach(double reach) {
    change(reach_, reach);
}

void SoftShadowPicture::setStrength(double strength) {
    change(strength_, strength);
}

void SoftShadowPicture::setSteps(int steps) {
    change(steps_, steps);
}

void SoftShadowPicture::setColor(const QColor& color) {
    change(color_, color);
}

void SoftShadowPicture::paint(QPainter* painter) {
    ++paints_;
    emit paintsChanged();
    const double shapeWidth = width() - 2 * reach_;
    const double shapeHeight = height() - 2 * reach_;
    if (steps_ <= 0 || shapeWidth < 0 || shapeHeight < 0) {
        return;
    }
    QColor step = color_;
    step.setAlphaF(float(std::clamp(strength_ / steps_, 0.0, 1.0)));
    painter->setPen(Qt::NoPen);
    painter->setBrush(step);
    for (int i = 1; i <= steps_; ++i) {
        const double spread = i * reach_ / steps_;
        const QRectF rect(reach_ - spread, reach_ - spread, shapeWidth + 2 * spread,
                          shapeHeight + 2 * spread);
        // As a rectangle rounds: never more than half its shorter side.
        const double radius =
            std::min(cornerRadius_ + spread, std::min(rect.width(), rect.height()) / 2);
        painter->drawRoundedRect(rect, radius, radius);
    }
}

} // namespace torvane::messages
