#pragma once
// The window-server layer: the list of windows with their owners, layers and bounds, the
// two ways to capture one window's image, and the few desktop facilities the snapshot
// toolkit needs (front app, unhiding and reopening apps, keeping a window drawing, the
// permission record). Bounds are in global screen points with a top-left origin.
//
// Facilities that only a particular platform's private functions offer answer "unavailable"
// (an absent result) in a backend that lacks them.

#include "platform/accessibility/AXValue.h"
#include "platform/accessibility/Accessibility.h"

#include <QImage>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace torvane::platform::windows {

using ax::ProcessID;
using ax::Rect;

// One entry of the window list. Entries come front to back; a key the window server did
// not give is absent.
struct WindowInfo {
    std::optional<std::uint32_t> number;
    std::optional<ProcessID> ownerPID;
    std::optional<int> layer;
    std::optional<Rect> bounds;
    std::optional<std::string> name;
    bool onScreen = true;
    // The bounds with the frame the window manager draws around them.
    std::optional<Rect> frame;
    // How opaque the window is drawn, from 0 to 1; absent when nothing says (fully opaque).
    std::optional<double> alpha;
};

// Window-list options (they combine as bits).
enum WindowListOption : std::uint32_t {
    allWindows = 0,
    onScreenOnly = 1,
    onScreenAboveWindow = 2,
    // Only the window given as `relativeToWindow`: an empty list when the server has no such
    // window.
    includingWindow = 8,
    excludeDesktopElements = 16,
};

// The outcome of an asynchronous capture: an image, none (no such window), or an error text.
using AsyncCaptureResult = std::variant<std::optional<QImage>, std::string>;

class WindowServer {
public:
    virtual ~WindowServer() = default;

    // Front to back; none when the window server gives no list.
    virtual std::optional<std::vector<WindowInfo>>
    windowList(std::uint32_t options, std::uint32_t relativeToWindow) const = 0;
    // The fast synchronous capture of exactly one window, without bringing it forward;
    // none when unavailable or when it gives nothing.
    virtual std::optional<QImage> hardwareCaptureWindow(std::uint32_t windowID) const = 0;
    // The asynchronous capture; `done` is called once, on another thread, unless the
    // capture never finishes.
    virtual void captureWindowAsync(std::uint32_t windowID, const Rect& bounds,
                                    std::function<void(AsyncCaptureResult)> done) const = 0;
    // The backing scale factor of the first screen that intersects the rectangle, else of
    // the main screen, else 1.
    virtual double backingScaleFactor(const Rect& rect) const = 0;
    // Keeps a window drawing while covered; false when that is unavailable or the window
    // looks covered.
    virtual bool keepVisible(std::uint32_t windowID, const Rect& bounds) const = 0;
    // This process.
    virtual ProcessID currentPID() const = 0;
    // The process whose window holds the keyboard's focus, in the window server's own word;
    // none when it does not say. A toolkit keeps a window of its own key a while after the keys
    // went to another app's window, and longer when it missed the change.
    virtual std::optional<ProcessID> keyboardFocusPID() const { return std::nullopt; }
};

// What the toolkit does with running apps beyond their accessibility elements.
class AppControl {
public:
    virtual ~AppControl() = default;

    virtual std::optional<ProcessID> frontmostPID() const = 0;
    // Asks a running app to unhide; true when the request was accepted.
    virtual bool unhide(ProcessID pid) const = 0;
    // Opens an app by bundle identifier in the background; true when it exited cleanly.
    virtual bool openInBackground(const std::string& bundleIdentifier) const = 0;
    // For a while after showing `launched`, gives activation back to `previous` when the
    // launched app takes it uninvited.
    virtual void protectFocus(ProcessID launched, ProcessID previous) const = 0;
    // The permission record's answer for this process's accessibility grant: true or false
    // when it answered, none when there is no record to ask.
    virtual std::optional<bool> accessibilityAuthorization() const = 0;
};

} // namespace torvane::platform::windows
