#pragma once
// One icon of the app's table (AppIcons) in a colour, sized by a point size as text is: the
// icon's square is the point size times 16/13, so a 13-point symbol takes the 16 pixels its
// drawing was made for. The icon is drawn at its size in the screen's pixels and laid on whole
// screen pixels, one texture pixel onto each, so that it is as sharp at a scale of 1.25 or 1.5,
// where layouts put items on fractions of a screen pixel, as at 1 or 2.

#include <QColor>
#include <QImage>
#include <QMetaObject>
#include <QPointF>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <vector>

namespace torvane::messages {

namespace detail {
class AncestorWatches;
} // namespace detail

class SymbolImage : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(qreal pointSize READ pointSize WRITE setPointSize NOTIFY pointSizeChanged)
    // Whether the table and the theme have a drawing for the name.
    Q_PROPERTY(bool found READ found NOTIFY nameChanged)

public:
    explicit SymbolImage(QQuickItem* parent = nullptr);
    ~SymbolImage() override;

    QString name() const { return name_; }
    void setName(const QString& name);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    qreal pointSize() const { return pointSize_; }
    void setPointSize(qreal size);
    bool found() const;

    static int pixelSize(qreal pointSize);

signals:
    void nameChanged();
    void colorChanged();
    void pointSizeChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void resized();
    // The fraction of a screen pixel the item's corner lies off the pixel grid.
    QPointF offGrid() const;

    QString name_;
    QColor color_ = Qt::black;
    qreal pointSize_ = 13;
    QImage cached_;
    QString cachedKey_;
    bool textureStale_ = true;
    // Asks for the node to be laid again when the item's corner no longer lies where it was
    // laid (or last asked to be), off the pixel grid.
    void relayIfMoved();
    // Follows the moves of every ancestor, from the item's parent up, while the item is shown
    // in a window.
    void followAncestors();
    void unfollow();
    // Called by the watch of an ancestor that moved or changed its parent, for each icon under it.
    static void ancestorMoved(const QObject* ancestor);
    static void ancestorReparented(const QObject* ancestor);
    friend class detail::AncestorWatches;

    // Where the node was last laid, off the pixel grid; a move of an ancestor that changes it
    // lays the node again in the same frame.
    QPointF laidOffGrid_;
    // Where a lay already asked for will put it; none once laid.
    std::optional<QPointF> askedOffGrid_;
    QMetaObject::Connection frames_;
    // The ancestors whose watch lists this icon.
    std::vector<QQuickItem*> followed_;
};

} // namespace torvane::messages
