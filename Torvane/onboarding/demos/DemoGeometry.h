#pragma once
// The kit's fixed geometry: a mock window's content area, where a point of a window's content or
// a browser's page lies on the stage, the pointer's drawn frame in its mark look, and the product
// mark's outline in its 456 × 572 design box (two discs at the face's eye centres above a ring
// 71.5 thick). Pure values.

#include <QPointF>
#include <QRectF>
#include <array>

namespace torvane::onboarding::demos {

inline constexpr double titleBarHeight = 22;
inline constexpr double tabStripHeight = 26;
inline constexpr double browserPageTop = 52;

namespace DemoGeometry {

// The content area of a window at `frame`: below its title bar, its full width.
constexpr QRectF windowContent(const QRectF& frame) {
    return {frame.x(), frame.y() + titleBarHeight, frame.width(),
            frame.height() > titleBarHeight ? frame.height() - titleBarHeight : 0};
}
// A point of a window's content (or of a browser's page) on the stage.
constexpr QPointF inWindow(const QRectF& frame, QPointF p) {
    return {frame.x() + p.x(), frame.y() + titleBarHeight + p.y()};
}
constexpr QPointF onPage(const QRectF& browser, QPointF p) {
    return {browser.x() + p.x(), browser.y() + browserPageTop + p.y()};
}

// The pointer's drawn frame: the arrow's tip, or the mark's point (6, 9), on the pointer.
inline constexpr QSizeF arrowSize{12, 16};
inline constexpr QSizeF markSize{12, 15};
inline constexpr QPointF markAnchor{6, 9};
constexpr QRectF arrowFrame(QPointF pointer) {
    return {pointer.x(), pointer.y(), arrowSize.width(), arrowSize.height()};
}
constexpr QRectF markFrame(QPointF pointer) {
    return {pointer.x() - markAnchor.x(), pointer.y() - markAnchor.y(), markSize.width(),
            markSize.height()};
}

} // namespace DemoGeometry

namespace TorvaneMarkGeometry {

inline constexpr QSizeF designBox{456, 572};
// Left disc, right disc, outer circle, inner circle (the ring's hole), in drawing order.
inline constexpr std::array<QRectF, 4> designEllipses{QRectF(85, 0, 89, 89), QRectF(282, 0, 89, 89),
                                                      QRectF(0, 116, 456, 456),
                                                      QRectF(71.5, 187.5, 313, 313)};

// A design rectangle mapped into `rect`, each axis scaled on its own.
constexpr QRectF map(const QRectF& design, const QRectF& rect) {
    const double sx = rect.width() / designBox.width();
    const double sy = rect.height() / designBox.height();
    return {rect.x() + design.x() * sx, rect.y() + design.y() * sy, design.width() * sx,
            design.height() * sy};
}

} // namespace TorvaneMarkGeometry

} // namespace torvane::onboarding::demos
