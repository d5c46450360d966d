#pragma once
// Rectangle helpers of the follower's two files, and its walk of id-ordered maps.

#include "platform/accessibility/AXValue.h"

#include <QPointF>
#include <QRectF>
#include <string>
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
// Whether the point lies inside (a rectangle without area holds nothing). Inlined: frames and
// checks ask it of every mark.
[[gnu::always_inline]] inline bool holds(const QRectF& r, QPointF p) {
    return r.width() > 0 && r.height() > 0 && p.x() >= r.left() && p.x() < r.right() &&
           p.y() >= r.top() && p.y() < r.bottom();
}
// Walks `from` on past the entries of an id-ordered map before `id`; `id`'s entry when there is
// one, which `from` then passes too, so that each entry is compared once. The follower's marks
// are in id order too, so a walk of them keeps one iterator a map.
template <class Map>
const typename Map::mapped_type* take(const Map& map, typename Map::const_iterator& from,
                                      const std::string& id) {
    for (; from != map.end(); ++from) {
        // The same id first, the usual case of maps walked beside the marks: one comparison of
        // the characters and no ordering.
        const std::string& key = from->first;
        if (key.size() == id.size() &&
            std::char_traits<char>::compare(key.data(), id.data(), id.size()) == 0) {
            return &(from++)->second;
        }
        if (id < key) {
            return nullptr;
        }
    }
    return nullptr;
}

} // namespace torvane::insitu::follow
