#include "Torvane/kit/SymbolImage.h"

#include "Torvane/kit/AppIcons.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>
#include <cmath>

namespace torvane::messages {

SymbolImage::SymbolImage(QQuickItem* parent)
    : QQuickItem(parent) {
    setFlag(ItemHasContents, true);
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

QPointF SymbolImage::offGrid() const {
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QPointF corner = mapToScene(QPointF(0, 0)) * ratio;
    return {corner.x() - std::floor(corner.x()), corner.y() - std::floor(corner.y())};
}

void SymbolImage::itemChange(ItemChange change, const ItemChangeData& value) {
    if (change == ItemSceneChange) {
        disconnect(frames_);
        // Only while frames are made (something moved): the item's own moves update it, but an
        // ancestor's move (a scrolled list) changes where it lies on the grid unseen.
        if (value.window) {
            frames_ = connect(value.window, &QQuickWindow::afterAnimating, this, [this] {
                if (offGrid() != laidOffGrid_) {
                    update();
                }
            });
        }
    }
    if (change == ItemDevicePixelRatioHasChanged) {
        update();
    }
    QQuickItem::itemChange(change, value);
}

void SymbolImage::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    update();
}

QSGNode* SymbolImage::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = static_cast<QSGImageNode*>(old);
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const int side = static_cast<int>(std::lround(std::min(width(), height()) * ratio));
    const QString key =
        QStringLiteral("%1/%2/%3").arg(name_).arg(side).arg(color_.name(QColor::HexArgb));
    if (key != cachedKey_) {
        cached_ = AppIcons::tinted(name_, side, color_);
        cachedKey_ = key;
        textureStale_ = true;
    }
    if (cached_.isNull() || !window()) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = window()->createImageNode();
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Nearest);
        textureStale_ = true;
    }
    if (textureStale_) {
        node->setTexture(window()->createTextureFromImage(cached_));
        textureStale_ = false;
    }
    // Centred in the item, its corner on a whole screen pixel.
    const QPointF corner = mapToScene(QPointF(0, 0)) * ratio;
    const qreal left =
        std::round(corner.x() + (width() * ratio - cached_.width()) / 2) - corner.x();
    const qreal top =
        std::round(corner.y() + (height() * ratio - cached_.height()) / 2) - corner.y();
    node->setRect(
        QRectF(left / ratio, top / ratio, cached_.width() / ratio, cached_.height() / ratio));
    laidOffGrid_ = offGrid();
    return node;
}

} // namespace torvane::messages

#include "moc_SymbolImage.cpp"
