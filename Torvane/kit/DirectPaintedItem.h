#pragma once
// An item that draws with a QPainter straight into its window's picture, for items as large as
// a display. QQuickPaintedItem keeps a picture of the item's size between frames, and under the
// software renderer it keeps two (the texture it hands out and the one it paints into, which the
// first painting copies off the shared one): a display-sized canvas then holds twice its size
// besides the window's own picture. Drawing in the frame's painter keeps none.
//
// Subclasses draw in `paint`, in the item's coordinates, on every frame that touches the item;
// `update()` asks for a new frame. The painter comes from the software renderer; under another
// renderer nothing is drawn.
//
// GUI thread only: the software renderer draws on it.

#include <QQuickItem>
#include <qqmlintegration.h>

class QPainter;

namespace torvane::messages {

class DirectPaintedItem : public QQuickItem {
    Q_OBJECT
    QML_ANONYMOUS

public:
    explicit DirectPaintedItem(QQuickItem* parent = nullptr);

    virtual void paint(QPainter* painter);

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
};

} // namespace torvane::messages
