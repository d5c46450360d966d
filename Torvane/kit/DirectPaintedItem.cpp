#include "Torvane/kit/DirectPaintedItem.h"

#include <QPainter>
#include <QPointer>
#include <QQuickWindow>
#include <QSGRenderNode>
#include <QSGRendererInterface>

namespace torvane::messages {

namespace {

class DirectNode : public QSGRenderNode {
public:
    explicit DirectNode(DirectPaintedItem* item)
        : item_(item) {}

    void render(const RenderState* state) override {
        if (!item_ || !item_->window()) {
            return;
        }
        QQuickWindow* window = item_->window();
        auto* painter = static_cast<QPainter*>(window->rendererInterface()->getResource(
            window, QSGRendererInterface::PainterResource));
        if (!painter) {
            return;
        }
        painter->save();
        // The clip goes first: it is given in the window's coordinates.
        if (const QRegion* clip = state->clipRegion(); clip && !clip->isEmpty()) {
            painter->setClipRegion(*clip, Qt::ReplaceClip);
        }
        painter->setTransform(matrix()->toTransform());
        painter->setOpacity(inheritedOpacity());
        item_->paint(painter);
        painter->restore();
    }

    StateFlags changedStates() const override { return {}; }
    RenderingFlags flags() const override { return BoundedRectRendering; }
    QRectF rect() const override {
        return item_ ? QRectF(0, 0, item_->width(), item_->height()) : QRectF();
    }

private:
    QPointer<DirectPaintedItem> item_;
};

} // namespace

DirectPaintedItem::DirectPaintedItem(QQuickItem* parent)
    : QQuickItem(parent) {
    setFlag(ItemHasContents);
}

void DirectPaintedItem::paint(QPainter*) {}

QSGNode* DirectPaintedItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = old ? static_cast<DirectNode*>(old) : new DirectNode(this);
    // The frame draws the item again.
    node->markDirty(QSGNode::DirtyMaterial);
    return node;
}

} // namespace torvane::messages

#include "moc_DirectPaintedItem.cpp" // NOLINT(bugprone-suspicious-include)
