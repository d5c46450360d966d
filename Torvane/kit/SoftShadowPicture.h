#pragma once
// The picture of the kit's soft shadow (SoftShadow.qml): a few translucent rounded rectangles,
// each a step wider than the one inside it, drawn once into the item's own picture and kept
// until the shadow's size or look changes. The software renderer then shows one picture on each
// frame that touches the shadow instead of blending every step again; it hands each tall
// translucent fill to a pool of threads and waits for them, so that the steps of a card's shadow
// drawn straight made one frame take longer than a frame lasts.
//
// The item covers the shape grown by `reach` on every side; the innermost step is the shape
// grown by one step, the outermost reaches the item's edge.

#include <QColor>
#include <QQuickPaintedItem>
#include <qqmlintegration.h>

namespace torvane::messages {

class SoftShadowPicture : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY lookChanged)
    Q_PROPERTY(double reach READ reach WRITE setReach NOTIFY lookChanged)
    Q_PROPERTY(double strength READ strength WRITE setStrength NOTIFY lookChanged)
    Q_PROPERTY(int steps READ steps WRITE setSteps NOTIFY lookChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY lookChanged)
    // How many times the picture was drawn (for the benchmarks).
    Q_PROPERTY(int paints READ paints NOTIFY paintsChanged)

public:
    explicit SoftShadowPicture(QQuickItem* parent = nullptr);

    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius);
    double reach() const { return reach_; }
    void setReach(double reach);
    double strength() const { return strength_; }
    void setStrength(double strength);
    int steps() const { return steps_; }
    void setSteps(int steps);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    int paints() const { return paints_; }

    void paint(QPainter* painter) override;

signals:
    void lookChanged();
    void paintsChanged();

private:
    template <typename T>
    void change(T& field, const T& value);

    double cornerRadius_ = 0;
    double reach_ = 10;
    double strength_ = 0.2;
    int steps_ = 6;
    QColor color_ = Qt::black;
    int paints_ = 0;
};

} // namespace torvane::messages
