#pragma once
// The product mark as a shape: its two discs and its ring as four ellipses in one path, scaled
// into any rectangle (each axis on its own). Filled under the odd-even rule the ring is hollow;
// under the non-zero rule its lower part would be a solid disc. As an item it strokes the outline
// first and fills it over the stroke, so only the stroke's outer half shows: an outline of half
// the stroke's width around the discs and the ring and inside the ring's hole. GUI thread only.

#include <QColor>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

namespace torvane::onboarding::demos {

class TorvaneMarkShape : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor fillColor READ fillColor WRITE setFillColor NOTIFY lookChanged)
    // No stroke when transparent or 0 wide.
    Q_PROPERTY(QColor strokeColor READ strokeColor WRITE setStrokeColor NOTIFY lookChanged)
    Q_PROPERTY(double strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY lookChanged)
    // Room kept free on every side for the stroke, which the item's bounds would cut.
    Q_PROPERTY(double inset READ inset WRITE setInset NOTIFY lookChanged)

public:
    explicit TorvaneMarkShape(QQuickItem* parent = nullptr);

    static QPainterPath path(const QRectF& rect);

    QColor fillColor() const { return fill_; }
    void setFillColor(const QColor& color);
    QColor strokeColor() const { return stroke_; }
    void setStrokeColor(const QColor& color);
    double strokeWidth() const { return strokeWidth_; }
    void setStrokeWidth(double width);
    double inset() const { return inset_; }
    void setInset(double inset);

    void paint(QPainter* painter) override;

signals:
    void lookChanged();

private:
    QColor fill_ = Qt::black;
    QColor stroke_ = Qt::transparent;
    double strokeWidth_ = 0;
    double inset_ = 0;
};

} // namespace torvane::onboarding::demos
