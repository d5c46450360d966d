#pragma once
// The calendar scene's fixed geometry, in points: the window on the stage, the calendar's
// columns and rows in the window's content, an event's block, and the pointer's targets on
// Monday's column. Pure values, computed at compile time.

#include "Torvane/onboarding/demos/DemoGeometry.h"

#include <QPointF>
#include <QRectF>
#include <algorithm>

namespace torvane::onboarding::demos::WorkspaceDemoLayout {

inline constexpr QRectF window{14, 14, 532, 232};
inline constexpr double gutter = 24;
inline constexpr double headerHeight = 22;
inline constexpr double hourHeight = 31;
inline constexpr int dayCount = 3;
inline constexpr int hourCount = 6;
inline constexpr double dayWidth = (window.width() - gutter) / dayCount;
inline constexpr double firstDayHours = 3;
inline constexpr double dragDuration = 1.1;

// The pointer on Monday's column, `hours` after 9:00 (stage points).
constexpr QPointF monday(double hours) {
    return {window.x() + gutter + dayWidth * 0.4,
            window.y() + titleBarHeight + headerHeight + hours * hourHeight + 2};
}
// An event's block in the window's content: `day` from 0, from `from` hours after 9:00 for
// `hours`; no height for no time.
constexpr QRectF eventFrame(int day, double from, double hours) {
    return {dayWidth * day + gutter + 2, from * hourHeight + headerHeight + 2, dayWidth - 4,
            std::max(hours * hourHeight - 3, 0.0)};
}
// The hour line n's top in the content.
constexpr double hourLine(int n) {
    return n * hourHeight + headerHeight;
}

} // namespace torvane::onboarding::demos::WorkspaceDemoLayout
