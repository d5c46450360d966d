#pragma once
// A blurred copy of a grabbed picture, for a mock window the product cannot see: three passes of
// a box blur on each axis (about a Gaussian of the given radius), made once per picture, in
// C++, since the software renderer draws no shader effects. Until it holds a picture (or after a
// grab that failed) it draws nothing, and `ready` is false, so its owner shows the sharp content.
// GUI thread only.

#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace torvane::onboarding::demos {

class DemoBlur : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QImage image READ image WRITE setImage NOTIFY imageChanged)
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY imageChanged)
    // How many pictures it has blurred, for the views' checks.
    Q_PROPERTY(int blurs READ blurs NOTIFY imageChanged)

public:
    explicit DemoBlur(QQuickItem* parent = nullptr);

    // Three box passes whose widths add up to about a Gaussian of `radius` (in the image's
    // pixels); the edges are treated as transparent, so the picture's rim fades out.
    static QImage blurred(const QImage& image, double radius);

    QImage image() const { return source_; }
    void setImage(const QImage& image);
    double radius() const { return radius_; }
    void setRadius(double radius);
    // Forgets the picture: nothing is drawn until the next one.
    Q_INVOKABLE void clear() { setImage(QImage()); }
    bool ready() const { return !blurred_.isNull(); }
    int blurs() const { return blurs_; }

    void paint(QPainter* painter) override;

signals:
    void imageChanged();
    void radiusChanged();

private:
    void rebuild();

    QImage source_;
    QImage blurred_;
    double radius_ = 6;
    int blurs_ = 0;
};

} // namespace torvane::onboarding::demos
