#pragma once
// The wrapping rows as a view: places its child items left to right, wrapping before a child
// that would cross its width (WrappingRows). Its implicit width is that of all children in one
// row, its implicit height that of the rows at its current width. Children that are hidden or
// have no size take no place, as in the kit's other positioners.

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace torvane::chat {

class WrappingRowsItem : public QQuickItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(WrappingRows)
    Q_PROPERTY(qreal spacing READ spacing WRITE setSpacing NOTIFY spacingChanged)

public:
    explicit WrappingRowsItem(QQuickItem* parent = nullptr);

    qreal spacing() const { return spacing_; }
    void setSpacing(qreal spacing);

signals:
    void spacingChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void updatePolish() override;

private:
    void watch(QQuickItem* child);
    QList<QQuickItem*> placed() const;

    qreal spacing_ = 0;
};

} // namespace torvane::chat
