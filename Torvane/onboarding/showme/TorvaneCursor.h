#pragma once
// The product's own cursor, as the pretend document draws it: a dark ring (the face) with two
// dark eyes above it, outlined by a white halo and casting a soft shadow, which hops (rises and
// shrinks slightly) for a press. One path per layer, in the 28 x 32 box's own coordinates, the
// ring's centre on the click point (14, 18). GUI thread only.

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QQuickPaintedItem>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

namespace torvane::onboarding::showme {

namespace torvanecursor {
inline constexpr QSizeF size{28, 32};
inline constexpr QPointF click{14, 18};
inline constexpr double radius = 7;
inline constexpr double ringWidth = 0.372;
inline constexpr double eyeOffsetX = 0.512;
inline constexpr double eyeOffsetY = -1.559;
inline constexpr double eyeRadius = 0.232;
inline constexpr double haloWidth = 1.7;
// The ink of the dark layers.
QColor ink();

// One layer: the eyes (two discs) or the ring (a stroked circle), widened by `halo` on every
// edge, hopped by `hop` (0 at rest, 1 fully).
QPainterPath part(double hop, double halo, bool eyes);
// The geometry the layers are made of, for checks: the scale, the ring's and eyes' centres and
// radii, the stroke widths, all in the box's coordinates.
struct Geometry {
    double scale{};
    QPointF ringCentre{};
    double ringRadius{};
    QPointF leftEye{};
    QPointF rightEye{};
    double eyeRadius{};
    double stroke{};
    double haloStroke{};
};
Geometry geometry(double hop);
} // namespace torvanecursor

class TorvaneCursor : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double hop READ hop WRITE setHop NOTIFY hopChanged)

public:
    explicit TorvaneCursor(QQuickItem* parent = nullptr);
    double hop() const { return hop_; }
    void setHop(double hop);
    void paint(QPainter* painter) override;

signals:
    void hopChanged();

private:
    double hop_ = 0;
};

} // namespace torvane::onboarding::showme
