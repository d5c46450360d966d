// Where things are: the display around a rectangle and its usable area, where the marked window
// is and whether it shows, and where a note goes beside its mark. Rectangles are top-left
// already, as the window list and the displays give them, so nothing is turned over.

#include "Torvane/insitu/overlay/InSituOverlay.h"
#include "platform/windows/DisplayScreens.h"
#include "platform/windows/OverlayWindows.h"
#include "platform/windows/WindowServer.h"

#include <algorithm>

namespace torvane::insitu {

namespace {

using platform::windows::DisplayScreen;

QRectF toRect(const platform::ax::Rect& r) {
    return {r.x, r.y, r.width, r.height};
}

// A frame holds its top and left edges but not its bottom and right ones, so that a point on
// the border of two displays belongs to one of them.
bool holds(const platform::ax::Rect& frame, QPointF p) {
    return p.x() >= frame.minX() && p.x() < frame.maxX() && p.y() >= frame.minY() &&
           p.y() < frame.maxY();
}

} // namespace

QRectF InSituOverlay::markBounds(const QRectF& lines) {
    return lines.adjusted(-markInsetX, -markInsetY, markInsetX, markInsetY);
}

const DisplayScreen* InSituOverlay::screen(const QRectF& rect,
                                           const std::vector<DisplayScreen>& screens,
                                           const std::optional<DisplayScreen>& main) {
    const QPointF centre = rect.center();
    for (const auto& s : screens) {
        if (holds(s.frame, centre)) {
            return &s;
        }
    }
    return main ? &*main : nullptr;
}

QRectF InSituOverlay::visibleFrame(const QRectF& rect, const std::vector<DisplayScreen>& screens,
                                   const std::optional<DisplayScreen>& main) {
    if (const auto* s = screen(rect, screens, main)) {
        return toRect(s->visibleFrame);
    }
    return {-100000, -100000, 200000, 200000};
}

QRectF InSituOverlay::noteFrame(QSizeF size, const QRectF& mark,
                                const std::vector<DisplayScreen>& screens,
                                const std::optional<DisplayScreen>& main) {
    const QRectF v = visibleFrame(mark, screens, main);
    const double w = size.width(), h = size.height();
    const double y0 = mark.center().y() - h / 2;
    const QPointF candidates[] = {
        {mark.right() + 14, y0},          // right of the mark
        {mark.left() - 14 - w, y0},       // left of it
        {mark.left(), mark.bottom() + 8}, // below it
    };
    // The left edge may reach 4 pt past the visible area.
    auto fits = [&](QPointF p) {
        return p.x() + 4 >= v.left() && p.x() + w <= v.right() && p.y() >= v.top() &&
               p.y() + h <= v.bottom();
    };
    QPointF at = candidates[0];
    for (const auto& c : candidates) {
        if (fits(c)) {
            at = c;
            break;
        }
    }
    // Into the visible frame with a 4 pt margin; the second bound wins when the note is larger.
    double x = std::max(at.x(), v.left() + 4);
    x = std::min(x, v.right() - w - 4);
    double y = std::max(at.y(), v.top() + 4);
    y = std::min(y, v.bottom() - h - 4);
    return {x, y, w, h};
}

std::optional<platform::windows::WindowInfo> InSituOverlay::windowEntry(std::uint32_t window,
                                                                        bool* answered) const {
    *answered = false;
    if (!deps_.windowServer) {
        return std::nullopt;
    }
    const auto list = deps_.windowServer->windowList(platform::windows::includingWindow, window);
    if (!list) {
        return std::nullopt;
    }
    *answered = true;
    for (const auto& entry : *list) {
        if (entry.number == window) {
            return entry;
        }
    }
    return std::nullopt;
}

bool InSituOverlay::onCurrentDesktop(const platform::windows::WindowInfo& entry,
                                     std::uint32_t window) const {
    return entry.onScreen && (!deps_.windows || deps_.windows->onCurrentDesktop(window));
}

bool InSituOverlay::isOnScreen(std::uint32_t window) const {
    bool answered = false;
    const auto entry = windowEntry(window, &answered);
    return entry && onCurrentDesktop(*entry, window);
}

std::optional<QRectF> InSituOverlay::frame(std::uint32_t window) const {
    bool answered = false;
    const auto entry = windowEntry(window, &answered);
    if (!entry || !entry->bounds) {
        return std::nullopt;
    }
    return platform::windows::pointsFromPixels(toRect(*entry->bounds));
}

} // namespace torvane::insitu
