#include "Torvane/shell/DragRoute.h"

#include <cmath>

namespace torvane::shell {

namespace {

QVariantList variants(const QList<QPointF>& points) {
    QVariantList list;
    for (const auto& p : points) {
        list << QVariant::fromValue(p);
    }
    return list;
}

} // namespace

QPainterPath DragRoute::path() {
    // It rises from the app's icon, makes one small loop above the middle and comes down into
    // the folder.
    QPainterPath p(QPointF(60, 130));
    p.cubicTo(QPointF(140, 146), QPointF(208, 126), QPointF(226, 100));
    p.cubicTo(QPointF(246, 74), QPointF(242, 44), QPointF(220, 44));
    p.cubicTo(QPointF(196, 44), QPointF(192, 76), QPointF(214, 92));
    p.cubicTo(QPointF(240, 112), QPointF(320, 146), QPointF(380, 130));
    return p;
}

QPointF DragRoute::pointAt(double fraction) {
    static const QPainterPath route = path();
    return route.pointAtPercent(route.percentAtLength(route.length() * fraction));
}

QList<QPointF> DragRoute::sample(double from, double to, int steps) {
    QList<QPointF> points;
    for (int i = 0; i <= steps; ++i) {
        points << pointAt(from + (to - from) * i / steps);
    }
    return points;
}

QList<QPointF> DragRoute::arrowhead() {
    const QPointF tip = pointAt(drawnEnd);
    const QPointF before = pointAt(0.80);
    const double direction = std::atan2(tip.y() - before.y(), tip.x() - before.x());
    const auto end = [&](double angle) {
        return tip - arrowLength * QPointF(std::cos(angle), std::sin(angle));
    };
    return {end(direction - arrowSpread), tip, end(direction + arrowSpread)};
}

QVariantList DragRoute::routePoints() const {
    return variants(sample(0, 1));
}

QVariantList DragRoute::drawnPoints() const {
    return variants(sample(drawnStart, drawnEnd));
}

QVariantList DragRoute::arrowheadPoints() const {
    return variants(arrowhead());
}

} // namespace torvane::shell

#include "moc_DragRoute.cpp"
