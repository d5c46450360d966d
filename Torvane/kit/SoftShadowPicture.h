#pragma once
// The picture of the kit's soft shadow (SoftShadow.qml): a few translucent rounded rectangles,
// each a step wider than the one inside it, drawn once into a picture and kept until the
// shadow's look changes. The software renderer then shows that picture on each frame that
// touches the shadow instead of blending every step again; it hands each tall translucent fill
// to a pool of threads and waits for them, so that the steps of a card's shadow drawn straight
// made one frame take longer than a frame lasts.
//
// The picture holds the corners alone: away from its corners every step's edge is straight, so
// each column between the corners is the same as the next, and each row between them too. It is
// drawn as the whole shadow of a shape narrowed and shortened by whole pixels, and shown in
// nine pieces, the middle row and column stretched back over what was taken out: the same
// pixels as the whole picture, in a picture the size of the corners whatever the shape's size
// (a window-sized card's shadow kept two window-sized pictures as a QQuickPaintedItem). A new
// size only moves the pieces.
//
// The item covers the shape grown by `reach` on every side; the innermost step is the shape
// grown by one step, the outermost reaches the item's edge.

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QSize>
#include <qqmlintegration.h>

namespace torvane::messages {

class SoftShadowPicture : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY lookChanged)
    Q_PROPERTY(double reach READ reach WRITE setReach NOTIFY lookChanged)
    Q_PROPERTY(double strength READ strength WRITE setStrength NOTIFY lookChanged)
    Q_PROPERTY(int steps READ steps WRITE setSteps NOTIFY lookChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY lookChanged)
    // How many times the picture was drawn (for the benchmarks), and its size in pixels.
    Q_PROPERTY(int paints READ paints NOTIFY paintsChanged)
    Q_PROPERTY(QSize pictureSize READ pictureSize NOTIFY paintsChanged)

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
    QSize pictureSize() const { return pictureSize_; }

    // One axis of the picture, in pixels: how long the shadow is (whole pixels), how long the
    // shadow drawn into the picture is, how long the picture is, and where the column (or row)
    // stretched over the difference lies; `stretchAt` is -1 when the picture is as long as the
    // shadow.
    struct Axis {
        int length = 0;
        double drawn = 0;
        int pictureLength = 0;
        int stretchAt = -1;
        friend bool operator==(const Axis&, const Axis&) = default;
    };
    // `length` pixels long, for a shape whose corners end within `corner` pixels of each end.
    static Axis axis(double length, double corner);

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& next, const QRectF& last) override;

signals:
    void lookChanged();
    void paintsChanged();

private:
    template <typename T>
    void change(T& field, const T& value);
    // The steps of the shadow `width` by `height` (in the item's units) into `picture`, whose
    // pixels are `scale` times as many.
    void paint(QImage& picture, double width, double height, double scale) const;

    double cornerRadius_ = 0;
    double reach_ = 10;
    double strength_ = 0.2;
    int steps_ = 6;
    QColor color_ = Qt::black;
    int paints_ = 0;
    // The size of the picture and the axes it was drawn for and is shown on; a new look or a
    // new drawn length draws it again. The picture itself lives in the renderer's texture.
    QSize pictureSize_;
    Axis across_, down_;
    bool lookChanged_ = true;
};

} // namespace torvane::messages
