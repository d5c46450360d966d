#pragma once
// The geometry of the install offer's scene: the dotted loop that a copy of the app's icon
// travels from the icon into the Applications folder, trimmed to the part that is drawn, and
// the two strokes of the arrow at its end. Coordinates are the scene's (440 × 200 points,
// origin at the top left).

#include <QObject>
#include <QPainterPath>
#include <QPointF>
#include <QVariantList>
#include <qqmlintegration.h>

namespace torvane::shell {

class DragRoute : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QVariantList route READ routePoints CONSTANT)
    Q_PROPERTY(QVariantList drawn READ drawnPoints CONSTANT)
    Q_PROPERTY(QVariantList arrowhead READ arrowheadPoints CONSTANT)

public:
    static constexpr double drawnStart = 0.12;
    static constexpr double drawnEnd = 0.82;
    static constexpr double arrowLength = 14;
    static constexpr double arrowSpread = 0.6;

    // The whole loop from the app's icon to the folder.
    static QPainterPath path();
    // The point at a fraction of the loop's length.
    static QPointF pointAt(double fraction);
    // The loop sampled between two fractions of its length.
    static QList<QPointF> sample(double from, double to, int steps = 120);
    // The arrow's two outer ends around its tip: {left, tip, right}.
    static QList<QPointF> arrowhead();

    QVariantList routePoints() const;
    QVariantList drawnPoints() const;
    QVariantList arrowheadPoints() const;
};

} // namespace torvane::shell
