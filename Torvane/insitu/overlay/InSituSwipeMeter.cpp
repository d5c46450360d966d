#include "Torvane/insitu/overlay/InSituSwipeMeter.h"

#include <cmath>

namespace torvane::insitu {

namespace {
double distance(QPointF a, QPointF b) {
    return std::hypot(b.x() - a.x(), b.y() - a.y());
}
} // namespace

InSituSwipeMeter::Reading InSituSwipeMeter::move(QPointF p, double t) {
    Reading out;
    out.speed = record(p, t);
    out.crossed = crossed();
    return out;
}

std::optional<double> InSituSwipeMeter::record(QPointF p, double t) {
    const bool wasEmpty = trail_.empty();
    from_ = wasEmpty ? p : trail_.back().point;
    to_ = p;
    trail_.push_back({t, p});
    while (!trail_.empty() && t - trail_.front().at > window) {
        trail_.pop_front();
    }
    const double span = t - trail_.front().at;
    measured_ = !wasEmpty && !(span < 0.015);
    if (!measured_) {
        return std::nullopt;
    }
    double length = 0;
    for (std::size_t i = 1; i < trail_.size(); ++i) {
        length += distance(trail_[i - 1].point, trail_[i].point);
    }
    return length / span;
}

std::vector<QPointF> InSituSwipeMeter::crossed() const {
    if (!measured_) {
        return {to_};
    }
    const QPointF v = to_ - from_;
    const int n = int(distance(from_, to_) / 3);
    const int m = n >= 2 ? n : 1;
    std::vector<QPointF> out;
    out.reserve(std::size_t(m) + 1);
    for (int j = 0; j <= m; ++j) {
        out.push_back(from_ + v * (double(j) / m));
    }
    return out;
}

} // namespace torvane::insitu
