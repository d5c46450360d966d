#pragma once
// The new-hire form's fixed geometry, in points: the window on the stage, and in the window's
// content (origin at the content area's top-left corner, before scrolling) the tops of the
// section titles, the field rows and the "Submit" button, with the scroll that brings a field
// into view and the pointer's targets on the stage. Pure values, computed at compile time.

#include "Torvane/onboarding/demos/DemoGeometry.h"

#include <QPointF>
#include <QRectF>
#include <algorithm>
#include <array>

namespace torvane::onboarding::demos::FormDemoLayout {

inline constexpr QRectF window{120, 14, 320, 236};
inline constexpr std::size_t sectionCount = 4;
inline constexpr std::size_t fieldCount = 13;
// The fields of each section, in order.
inline constexpr std::array<std::size_t, sectionCount> sectionSizes{6, 2, 2, 3};
inline constexpr double fieldLeading = 112;
inline constexpr QSizeF fieldSize{184, 22};

struct Layout {
    std::array<double, sectionCount> sectionTops{};
    std::array<double, fieldCount> fieldTops{};
    double submitTop = 0;
};

// One pass from y 56: a section's title 8 below the running y, then 30 for the title and 30 a
// field; the button 8 below the last field's slot.
constexpr Layout layout() {
    Layout l;
    double y = 56;
    std::size_t field = 0;
    for (std::size_t s = 0; s < sectionCount; ++s) {
        l.sectionTops[s] = y + 8;
        y += 30;
        for (std::size_t f = 0; f < sectionSizes[s]; ++f) {
            l.fieldTops[field++] = y;
            y += 30;
        }
    }
    l.submitTop = y + 8;
    return l;
}

inline constexpr Layout computed = layout();
inline constexpr QRectF submit{226, computed.submitTop, 70, 22};
inline constexpr double visibleHeight = window.height() - titleBarHeight;
inline constexpr double contentHeight = submit.bottom() + 14;
inline constexpr double maxScroll = contentHeight - visibleHeight;

// The scroll that puts field i 90 below the content area's top, as far as the form goes.
constexpr double scrollFor(std::size_t i) {
    return std::min(std::max(0.0, computed.fieldTops[i] - 90), maxScroll);
}
// Where the pointer clicks field i once the form has scrolled for it: 140 into its box, 12 below
// its top.
constexpr QPointF fieldPoint(std::size_t i) {
    return {window.x() + fieldLeading + 140,
            window.y() + titleBarHeight + computed.fieldTops[i] - scrollFor(i) + 12};
}
// A little right of and below the button's centre with the form at the bottom.
inline constexpr QPointF submitPoint{submit.center().x() + window.x() + 4,
                                     submit.center().y() + window.y() + titleBarHeight - maxScroll +
                                         2};

// Each field goes faster than the one before, down to a quarter of the first's pace.
constexpr double pace(std::size_t i) {
    return std::max(1.0 - 0.12 * static_cast<double>(i), 0.25);
}
// The pointer's travel to field i.
constexpr double travel(std::size_t i) {
    return (i == 0 ? 0.9 : 0.4) * pace(i);
}
constexpr double typingInterval(std::size_t i) {
    return 0.045 * pace(i);
}

// The scroll indicator: its height, and its top for a scroll.
inline constexpr double indicatorHeight = visibleHeight * visibleHeight / contentHeight;
constexpr double indicatorTop(double scroll) {
    return visibleHeight * scroll / contentHeight;
}

} // namespace torvane::onboarding::demos::FormDemoLayout
