#pragma once
// What an accessibility backend cannot tell and the window system can: which window is
// active, which window shows an app's window element, and raising one.

#include "platform/accessibility/AXValue.h"
#include "platform/accessibility/Accessibility.h"

#include <cstdint>
#include <optional>
#include <string>

namespace torvane::platform::ax {

// What the accessibility bus cannot tell and the window system can; the X11 backend
// answers it. Every member may answer none.
class WindowSystemBridge {
public:
    virtual ~WindowSystemBridge() = default;
    // The process of the active window.
    virtual std::optional<ProcessID> activeWindowPID() const = 0;
    // The window server's window that shows an app's top-level window: the window of that
    // process whose title and bounds match best.
    virtual std::optional<std::uint32_t> windowFor(ProcessID pid, const std::string& title,
                                                   const std::optional<Rect>& bounds) const = 0;
    // The process of the frontmost window at a point in screen coordinates.
    virtual std::optional<ProcessID> windowPIDAt(double x, double y) const = 0;
    // Raises and activates a window; false when the request could not be sent.
    virtual bool activate(std::uint32_t window) const = 0;
};

} // namespace torvane::platform::ax
