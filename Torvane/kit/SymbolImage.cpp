#include "Torvane/kit/SymbolImage.h"

#include "Torvane/kit/AppIcons.h"

#include <QPainter>
#include <QQuickWindow>
#include <cmath>

namespace torvane::messages {

SymbolImage::SymbolImage(QQuickItem* parent)
    : QQuickPaintedItem(parent) {
    resized();
}

int SymbolImage::pixelSize(qreal pointSize) {
    return std::max(1, static_cast<int>(std::lround(pointSize * 16.0 / 13.0)));
}

void SymbolImage::setName(const QString& name) {
    if (name == name_) {
        return;
    }
    name_ = name;
    emit nameChanged();
    update();
}

void SymbolImage::setColor(const QColor& color) {
    if (color == color_) {
        return;
    }
    color_ = color;
    emit colorChanged();
    update();
}

void SymbolImage::setPointSize(qreal size) {
    if (size == pointSize_) {
        return;
    }
    pointSize_ = size;
    emit pointSizeChanged();
    resized();
    update();
}

bool SymbolImage::found() const {
    return !AppIcons::file(name_).isEmpty();
}

void SymbolImage::resized() {
    const int px = pixelSize(pointSize_);
    setImplicitSize(px, px);
}

void SymbolImage::paint(QPainter* painter) {
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const int side = static_cast<int>(std::ceil(std::min(width(), height()) * ratio));
    const QString key =
        QStringLiteral("%1/%2/%3").arg(name_).arg(side).arg(color_.name(QColor::HexArgb));
    if (key != cachedKey_) {
        cached_ = AppIcons::tinted(name_, side, color_);
        cached_.setDevicePixelRatio(ratio);
        cachedKey_ = key;
    }
    if (cached_.isNull()) {
        return;
    }
    const QSizeF size = QSizeF(cached_.size()) / ratio;
    painter->drawImage(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2),
                       cached_);
}

} // namespace torvane::messages

#include "moc_SymbolImage.cpp"
