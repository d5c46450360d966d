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
        // The last look, once a frame's animations have run, for what moves no ancestor's
        // place (a transform's): asking then costs a frame of its own after this one.
        if (value.window) {
            frames_ = connect(value.window, &QQuickWindow::afterAnimating, this,
                              &SymbolImage::relayIfMoved);
        }
    }
    if (change == ItemParentHasChanged || change == ItemSceneChange) {
        followAncestors();
    }
    if (change == ItemVisibleHasChanged) {
        followAncestors();
        // Shown again where an ancestor moved it while hidden.
        if (value.boolValue) {
            relayIfMoved();
        }
    }
    if (change == ItemDevicePixelRatioHasChanged) {
        update();
    }
    QQuickItem::itemChange(change, value);
}

void SymbolImage::followAncestors() {
    for (const auto& c : ancestors_) {
        disconnect(c);
    }
    ancestors_.clear();
    // A hidden icon draws nothing to lay; it looks again once shown. A long list's rows hold
    // many icons shown only on hover, and four connections to each of a deep tree's ancestors
    // for each of them.
    if (!isVisible()) {
        return;
    }
    // An ancestor's move (a scrolled list, a label riding with the pointer) changes where the
    // item lies on the grid unseen by the item itself. Heard as it moves, before the frame that
    // shows it, the new lay goes into that frame; heard only once the frame has begun, it would
    // ask for one more.
    for (QQuickItem* a = parentItem(); a; a = a->parentItem()) {
        ancestors_.push_back(connect(a, &QQuickItem::xChanged, this, &SymbolImage::relayIfMoved));
        ancestors_.push_back(connect(a, &QQuickItem::yChanged, this, &SymbolImage::relayIfMoved));
        ancestors_.push_back(
            connect(a, &QQuickItem::scaleChanged, this, &SymbolImage::relayIfMoved));
        ancestors_.push_back(
            connect(a, &QQuickItem::parentChanged, this, &SymbolImage::followAncestors));
    }
}

void SymbolImage::relayIfMoved() {
    if (!window()) {
        return;
    }
    const QPointF now = offGrid();
    if (now != askedOffGrid_.value_or(laidOffGrid_)) {
        askedOffGrid_ = now;
        update();
    }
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
        laidOffGrid_ = offGrid();
        askedOffGrid_.reset();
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
    askedOffGrid_.reset();
    return node;
}

} // namespace torvane::messages

#include "moc_SymbolImage.cpp"
