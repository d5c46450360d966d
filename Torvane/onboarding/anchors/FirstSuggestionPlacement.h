#pragma once
// Where a walkthrough callout goes beside what it points at, and the line drawn from it to its
// target. Every rectangle is in one space with a top-left origin and y growing down, so `above`
// means a smaller y. Pure functions of their arguments.

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <vector>

namespace torvane::onboarding::anchors {

namespace FirstSuggestionPlacement {

enum class Side { above, below, leading, trailing };

// The callout's rectangle: `size` cut to `bounds`, `gap` outside the union of `target` and every
// container that wholly holds it, centred on the target along the other axis, then pushed back
// inside `bounds`.
QRectF place(const QRectF& target, const QSizeF& size, Side side, const QRectF& bounds,
             const std::vector<QRectF>& containers, double gap);

// The connector's points from the callout `from` to the target `to`: none when they overlap, a
// straight two-point line across their shared band, else a three-point elbow.
std::vector<QPointF> connector(const QRectF& from, const QRectF& to, Side side);

} // namespace FirstSuggestionPlacement

} // namespace torvane::onboarding::anchors
