#pragma once
// The arrow of the sign-in tour's pointer: four straight lines through points given as shares of
// a rectangle's width and height from its top-left corner, the tip at that corner. A zero
// rectangle gives a single point; a wider one moves the notch and the right-hand corner with its
// width and never the tip. Its users fill and stroke it. The QML singleton `TourCursorShape`
// hands the same outline to a shape path.

#include <QObject>
#include <QPolygonF>
#include <QRectF>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace torvane::onboarding::demos {

class TourCursorShape : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The closed outline: tip, foot of the left edge, inner notch, right-hand corner, tip.
    static QPolygonF path(const QRectF& rect);
    // The same as a list of points, for a PathPolyline.
    Q_INVOKABLE QVariantList points(const QRectF& rect) const;
};

} // namespace torvane::onboarding::demos
