#include "Torvane/onboarding/demos/TourCursorShape.h"

#include <array>

namespace torvane::onboarding::demos {

QPolygonF TourCursorShape::path(const QRectF& rect) {
    static constexpr std::array<QPointF, 4> shares{QPointF(0, 0), QPointF(0, 1),
                                                   QPointF(0.375, 0.725), QPointF(1, 0.725)};
    QPolygonF outline;
    for (const QPointF& share : shares) {
        outline << QPointF(rect.x() + share.x() * rect.width(),
                           rect.y() + share.y() * rect.height());
    }
    outline << outline.front();
    return outline;
}

QVariantList TourCursorShape::points(const QRectF& rect) const {
    QVariantList list;
    for (const QPointF& p : path(rect)) {
        list << p;
    }
    return list;
}

} // namespace torvane::onboarding::demos

#include "moc_TourCursorShape.cpp" // NOLINT(bugprone-suspicious-include)
