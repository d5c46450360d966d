#include "Torvane/insitu/overlay/InSituSwipeMeter.h"

#include <cmath>

namespace torvane::insitu {

namespace {
double distance(QPointF a, QPointF b) {
    return std::hypot(b.x() - a.x(), b.y() - a.y());
}
} // namespace

InSituSwipeMeter::Reading InSituSwipeMeter::move(QPointF p, double t) {
    const bool wasEmpty = trail_.empty();
    const QPointF prev = wasEmpty ? p : trail_.back().point;
    trail_.push_back({t, p});
    while (!trail_.empty() && t - trail_.front().at > window) {
        trail_.pop_front();
    }
    const double span = t - trail_.front().at;
    if (wasEmpty || span < 0.015) {
        return {std::nullopt, {p}};
    }
    double length = 0;
    for (std::size_t i = 1; i < trail_.size(); ++i) {
        length += distance(trail_[i - 1].point, trail_[i].point);
    }
    Reading out;
    out.speed = length / span;
    const QPointF v = p - prev;
    const int n = int(distance(prev, p) / 3);
    const int m = n >= 2 ? n : 1;
    out.crossed.reserve(std::size_t(m) + 1);
    for (int j = 0; j <= m; ++j) {
        out.crossed.push_back(prev + v * (double(j) / m));
    }
    return out;
}

} // namespace torvane::insitu
