#pragma once
// What the agent's software cursor needs of the desktop: the screens, one small window of
// its own, and a monotonic clock with timers on the main thread, which also pace the frames
// of an animation. Points are global screen points with a top-left origin, as on X11.

#include "platform/accessibility/AXValue.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace torvane::platform::cursor {

using ax::Rect;
using ax::Size;

struct Screen {
    Rect frame;
    // The frame without panels and docks.
    Rect visibleFrame;
    friend bool operator==(const Screen&, const Screen&) = default;
};

// The cursor's own window: borderless, transparent around what it draws, never under the
// pointer's clicks and never the focus. It is hidden until ordered in.
class CursorPanel {
public:
    virtual ~CursorPanel() = default;

    // The window's top-left corner.
    virtual void setOrigin(double x, double y) = 0;
    // Shows the window directly above the given window in the stacking order.
    virtual void orderAbove(std::uint32_t windowID) = 0;
    // Shows the window in front of the windows of its level.
    virtual void orderFront() = 0;
    virtual void orderOut() = 0;
    virtual bool isVisible() const = 0;
    virtual int level() const = 0;
    virtual void setLevel(int level) = 0;
    virtual double alpha() const = 0;
    virtual void setAlpha(double alpha) = 0;
    // The window server's number for the window; 0 when it has none yet.
    virtual std::uint32_t windowNumber() const = 0;
    // Asks for a redraw through the painter the panel was made with.
    virtual void setNeedsDisplay() = 0;
};

class CursorDesktop {
public:
    using TimerId = std::uint64_t;
    // Draws the panel's content on a transparent window, in points, y down.
    using Paint = std::function<void(QPainter&)>;

    virtual ~CursorDesktop() = default;

    // Whether a window can be shown at all: an application object and at least one screen.
    virtual bool canPresent() const = 0;
    // In the platform's order; the main screen first when there is one.
    virtual std::vector<Screen> screens() const = 0;
    virtual std::optional<Screen> mainScreen() const = 0;
    virtual std::unique_ptr<CursorPanel> makePanel(Size size, Paint paint) = 0;

    // Seconds of a clock that never runs backwards.
    virtual double now() const = 0;
    // Calls `fire` on the main thread after `interval` seconds, again every interval when
    // repeating, also while an animation lets the main loop run.
    virtual TimerId startTimer(double interval, bool repeating, std::function<void()> fire) = 0;
    // A timer that has fired (one-shot) or was cancelled is ignored.
    virtual void cancelTimer(TimerId id) = 0;
    // Calls `frame` once on the main thread after `seconds`: the next frame of an animation.
    // The main loop goes on in between; nothing waits for it.
    virtual TimerId scheduleFrame(double seconds, std::function<void()> frame) {
        return startTimer(seconds, false, std::move(frame));
    }
};

} // namespace torvane::platform::cursor
