#include "Torvane/kit/SoftShadowPicture.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace torvane::messages {

namespace {

// The shadow's pieces under one node, which keeps the texture they all show.
class ShadowNode : public QSGNode {
public:
    ~ShadowNode() override { dropPieces(); }
    // The pieces go before the texture they show.
    void dropPieces() {
        while (QSGNode* piece = firstChild()) {
            removeChildNode(piece);
            delete piece;
        }
    }
    std::unique_ptr<QSGTexture> texture;
};

// The spans of one axis that the pieces take from the picture and where they go, in pixels.
struct Span {
    int from, fromLength, to, toLength;
};

std::vector<Span> spans(const SoftShadowPicture::Axis& axis) {
    if (axis.stretchAt < 0) {
        return {{0, axis.pictureLength, 0, axis.length}};
    }
    const int stretched = axis.length - axis.pictureLength + 1;
    const int after = axis.stretchAt + 1;
    return {{0, axis.stretchAt, 0, axis.stretchAt},
            {axis.stretchAt, 1, axis.stretchAt, stretched},
            {after, axis.pictureLength - after, axis.stretchAt + stretched,
             axis.pictureLength - after}};
}

} // namespace

SoftShadowPicture::SoftShadowPicture(QQuickItem* parent)
    : QQuickItem(parent) {
    setFlag(ItemHasContents);
}

template <typename T>
void SoftShadowPicture::change(T& field, const T& value) {
    if (field == value) {
        return;
    }
    field = value;
    lookChanged_ = true;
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

SoftShadowPicture::Axis SoftShadowPicture::axis(double length, double corner) {
    Axis axis;
    axis.length = std::max(0, int(std::ceil(length)));
    // A pixel clear of the corner's last partly covered one on either side of the stretched one.
    const int keep = std::max(0, int(std::ceil(corner))) + 1;
    const int pictureLength = 2 * keep + 1;
    if (axis.length <= pictureLength) {
        axis.drawn = length;
        axis.pictureLength = axis.length;
        return axis;
    }
    // Whole pixels taken out, so that what lies past the stretch keeps its place within a pixel.
    axis.drawn = length - (axis.length - pictureLength);
    axis.pictureLength = pictureLength;
    axis.stretchAt = keep;
    return axis;
}

void SoftShadowPicture::geometryChange(const QRectF& next, const QRectF& last) {
    QQuickItem::geometryChange(next, last);
    if (next.size() != last.size()) {
        update();
    }
}

void SoftShadowPicture::paint(QImage& picture, double width, double height, double scale) const {
    picture.fill(Qt::transparent);
    const double shapeWidth = width - 2 * reach_;
    const double shapeHeight = height - 2 * reach_;
    if (steps_ <= 0 || shapeWidth < 0 || shapeHeight < 0) {
        return;
    }
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    QColor step = color_;
    step.setAlphaF(float(std::clamp(strength_ / steps_, 0.0, 1.0)));
    painter.setPen(Qt::NoPen);
    painter.setBrush(step);
    for (int i = 1; i <= steps_; ++i) {
        const double spread = i * reach_ / steps_;
        const QRectF rect(reach_ - spread, reach_ - spread, shapeWidth + 2 * spread,
                          shapeHeight + 2 * spread);
        // As a rectangle rounds: never more than half its shorter side.
        const double radius =
            std::min(cornerRadius_ + spread, std::min(rect.width(), rect.height()) / 2);
        painter.drawRoundedRect(rect, radius, radius);
    }
}

QSGNode* SoftShadowPicture::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = static_cast<ShadowNode*>(old);
    const double scale = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Every step's corner ends within the corner radius and the reach of the item's edge.
    const double corner = (cornerRadius_ + reach_) * scale;
    const Axis across = axis(width() * scale, corner);
    const Axis down = axis(height() * scale, corner);
    if (across.length == 0 || down.length == 0 || !window()) {
        delete node;
        return nullptr;
    }
    const bool redraw = lookChanged_ || !node || across.drawn != across_.drawn ||
                        across.pictureLength != across_.pictureLength ||
                        down.drawn != down_.drawn || down.pictureLength != down_.pictureLength;
    const bool relayout = redraw || across != across_ || down != down_;
    if (!node) {
        node = new ShadowNode;
    }
    if (relayout) {
        node->dropPieces();
    }
    if (redraw) {
        QImage picture(across.pictureLength, down.pictureLength,
                       QImage::Format_ARGB32_Premultiplied);
        paint(picture, across.drawn / scale, down.drawn / scale, scale);
        ++paints_;
        pictureSize_ = picture.size();
        // The texture shares the picture it is made from, and the painter's engine stays with
        // the picture it drew on for as long as that lives: a copy leaves the engine behind.
        node->texture.reset(window()->createTextureFromImage(picture.copy()));
        lookChanged_ = false;
        emit paintsChanged();
    }
    if (relayout) {
        across_ = across;
        down_ = down;
        for (const Span& y : spans(down)) {
            for (const Span& x : spans(across)) {
                if (x.fromLength <= 0 || y.fromLength <= 0) {
                    continue;
                }
                QSGImageNode* piece = window()->createImageNode();
                piece->setFlag(QSGNode::OwnedByParent);
                piece->setTexture(node->texture.get());
                piece->setFiltering(QSGTexture::Nearest);
                piece->setSourceRect(QRectF(x.from, y.from, x.fromLength, y.fromLength));
                piece->setRect(
                    QRectF(x.to / scale, y.to / scale, x.toLength / scale, y.toLength / scale));
                node->appendChildNode(piece);
            }
        }
    }
    return node;
}

} // namespace torvane::messages

#include "moc_SoftShadowPicture.cpp" // NOLINT(bugprone-suspicious-include)
