#include "Torvane/onboarding/showme/TorvaneCursor.h"

#include <QPainter>
#include <QPainterPathStroker>
#include <QTransform>

namespace torvane::onboarding::showme {

namespace torvanecursor {

QColor ink() {
    static const QColor c(43, 43, 43);
    return c;
}

QPainterPath part(double hop, double halo, bool eyes) {
    QPainterPath path;
    if (eyes) {
        const double r = eyeRadius * radius + halo;
        const double y = eyeOffsetY * radius - 1.8 * 0.875 * hop;
        const double x = eyeOffsetX * radius;
        path.addEllipse(QPointF(-x, y), r, r);
        path.addEllipse(QPointF(x, y), r, r);
    } else {
        QPainterPath circle;
        circle.addEllipse(QPointF(0, -0.8 * 0.875 * hop), radius, radius);
        QPainterPathStroker stroker;
        stroker.setWidth(ringWidth * radius + 2 * halo);
        path = stroker.createStroke(circle);
    }
    const double s = 1 - 0.08 * hop;
    QTransform transform;
    transform.translate(click.x(), click.y());
    transform.scale(s, s);
    return transform.map(path);
}

Geometry geometry(double hop) {
    const double s = 1 - 0.08 * hop;
    auto place = [&](QPointF p) { return click + p * s; };
    const double eyeY = eyeOffsetY * radius - 1.8 * 0.875 * hop;
    return Geometry{s,
                    place({0, -0.8 * 0.875 * hop}),
                    radius * s,
                    place({-eyeOffsetX * radius, eyeY}),
                    place({eyeOffsetX * radius, eyeY}),
                    eyeRadius * radius * s,
                    ringWidth * radius,
                    ringWidth * radius + 2 * haloWidth};
}

} // namespace torvanecursor

TorvaneCursor::TorvaneCursor(QQuickItem* parent)
    : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setImplicitSize(torvanecursor::size.width(), torvanecursor::size.height());
}

void TorvaneCursor::setHop(double hop) {
    if (hop == hop_) {
        return;
    }
    hop_ = hop;
    emit hopChanged();
    update();
}

void TorvaneCursor::paint(QPainter* painter) {
    using namespace torvanecursor;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    const QPainterPath haloRing = part(hop_, haloWidth, false);
    const QPainterPath haloEyes = part(hop_, haloWidth, true);
    // The soft shadow under the halo: black at 0.35, one point down, spread by two faint rings.
    const QPainterPath outline = haloRing.united(haloEyes).translated(0, 1);
    for (int spread = 2; spread >= 1; --spread) {
        QPainterPathStroker stroker;
        stroker.setWidth(spread * 2.0);
        painter->setBrush(QColor(0, 0, 0, 30));
        painter->drawPath(stroker.createStroke(outline).united(outline));
    }
    painter->setBrush(QColor(0, 0, 0, 89));
    painter->drawPath(outline);
    painter->setBrush(Qt::white);
    painter->drawPath(haloRing);
    painter->drawPath(haloEyes);
    painter->setBrush(ink());
    painter->drawPath(part(hop_, 0, false));
    painter->drawPath(part(hop_, 0, true));
}

} // namespace torvane::onboarding::showme

#include "moc_TorvaneCursor.cpp" // NOLINT(bugprone-suspicious-include)
