#pragma once
// Rectangle helpers of the follower's two files.

#include "platform/accessibility/AXValue.h"

#include <QPointF>
#include <QRectF>
#include <vector>

namespace torvane::insitu::follow {

inline QRectF toQt(const platform::ax::Rect& r) {
    return {r.x, r.y, r.width, r.height};
}
inline platform::ax::Rect toAx(const QRectF& r) {
    return {r.x(), r.y(), r.width(), r.height()};
}
inline std::vector<platform::ax::Rect> toAx(const std::vector<QRectF>& lines) {
    std::vector<platform::ax::Rect> out;
    out.reserve(lines.size());
    for (const auto& r : lines) {
        out.push_back(toAx(r));
    }
    return out;
}
// Whether the point lies inside (a rectangle without area holds nothing).
inline bool holds(const QRectF& r, QPointF p) {
    return r.width() > 0 && r.height() > 0 && p.x() >= r.left() && p.x() < r.right() &&
           p.y() >= r.top() && p.y() < r.bottom();
}

} // namespace torvane::insitu::follow
