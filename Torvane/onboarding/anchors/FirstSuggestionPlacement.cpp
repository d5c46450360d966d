#include "Torvane/onboarding/anchors/FirstSuggestionPlacement.h"

#include <algorithm>

namespace torvane::onboarding::anchors::FirstSuggestionPlacement {

namespace {

// A straight connector keeps this far from the callout's rounded corners.
constexpr double cornerInset = 12;

bool holds(const QRectF& outer, const QRectF& inner) {
    return outer.left() <= inner.left() && outer.top() <= inner.top() &&
           outer.right() >= inner.right() && outer.bottom() >= inner.bottom();
}

} // namespace

QRectF place(const QRectF& target, const QSizeF& size, Side side, const QRectF& bounds,
             const std::vector<QRectF>& containers, double gap) {
    const double width = std::min(size.width(), bounds.width());
    const double height = std::min(size.height(), bounds.height());
    // Outside the largest container that holds the target, not over it.
    QRectF anchor = target;
    for (const auto& container : containers) {
        if (holds(container, target)) {
            anchor = anchor.united(container);
        }
    }
    double x = 0;
    double y = 0;
    switch (side) {
    case Side::above:
        x = target.center().x() - width / 2;
        y = anchor.top() - height - gap;
        break;
    case Side::below:
        x = target.center().x() - width / 2;
        y = anchor.bottom() + gap;
        break;
    case Side::leading:
        x = anchor.left() - width - gap;
        y = target.center().y() - height / 2;
        break;
    case Side::trailing:
        x = anchor.right() + gap;
        y = target.center().y() - height / 2;
        break;
    }
    x = std::min(std::max(x, bounds.left()), bounds.right() - width);
    y = std::min(std::max(y, bounds.top()), bounds.bottom() - height);
    return {x, y, width, height};
}

std::vector<QPointF> connector(const QRectF& from, const QRectF& to, Side side) {
    if (from.intersects(to)) {
        return {};
    }
    if (side == Side::leading || side == Side::trailing) {
        const double startX = side == Side::leading ? from.right() : from.left();
        const double endX = side == Side::leading ? to.left() : to.right();
        const double lo = std::max(to.top(), from.top() + cornerInset);
        const double hi = std::min(to.bottom(), from.bottom() - cornerInset);
        if (lo <= hi) {
            const double y = std::min(hi, std::max(lo, to.center().y()));
            return {{startX, y}, {endX, y}};
        }
        const double edgeY = from.center().y() < to.center().y() ? from.bottom() : from.top();
        return {{from.center().x(), edgeY},
                {from.center().x(), to.center().y()},
                {endX, to.center().y()}};
    }
    const double startY = side == Side::above ? from.bottom() : from.top();
    const double endY = side == Side::above ? to.top() : to.bottom();
    const double lo = std::max(to.left(), from.left() + cornerInset);
    const double hi = std::min(to.right(), from.right() - cornerInset);
    if (lo <= hi) {
        const double x = std::min(hi, std::max(lo, to.center().x()));
        return {{x, startY}, {x, endY}};
    }
    const double edgeX = from.center().x() < to.center().x() ? from.right() : from.left();
    return {
        {edgeX, from.center().y()}, {to.center().x(), from.center().y()}, {to.center().x(), endY}};
}

} // namespace torvane::onboarding::anchors::FirstSuggestionPlacement
