#pragma once
// The window-server layer on an X11 display, over xcb.
//
// The window list is the window manager's (_NET_CLIENT_LIST_STACKING, front to back), with
// each window's process (_NET_WM_PID), title (_NET_WM_NAME, else WM_NAME), bounds (the client
// area in root coordinates), frame (the bounds with the frame the window manager draws around
// them, as _NET_FRAME_EXTENTS tells it) and opacity (_NET_WM_WINDOW_OPACITY of that frame, where
// the window manager copies it for the compositor, else of the client; none when neither has
// one). Without a window manager the list is the root
// window's mapped children. A window's number is its client window's id.
//
// A window is captured from its own pixmap: its top-level frame is redirected with the
// Composite extension (automatically, so the screen still shows it) and stays redirected
// while this backend lives, so covered parts come out whole; the pixmap is read through
// shared memory when the server offers it, else with GetImage. The first capture of a window
// waits (at most half a second) for the app to repaint into its new pixmap.
//
// X11 coordinates are device pixels, so bounds and images agree and the scale factor is 1.
// Activation and unhiding are EWMH requests to the window manager (_NET_ACTIVE_WINDOW). What
// has no X11 counterpart answers as WindowServer.h says for a missing facility.

#include "platform/accessibility/WindowSystemBridge.h"
#include "platform/windows/WindowServer.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace torvane::platform::windows {

class X11Desktop final : public WindowServer, public AppControl, public ax::WindowSystemBridge {
public:
    // Connects to the display (DISPLAY when none is given); null, with the reason in `error`,
    // when it cannot.
    static std::unique_ptr<X11Desktop> connect(const std::string& display = {},
                                               std::string* error = nullptr);
    ~X11Desktop() override;

    // Where the accessibility grant is asked: whether the accessibility bus is enabled and
    // reachable.
    void setAccessibilityTrust(std::function<bool()> trust);
    // Seconds since the last keyboard or pointer input (the screen-saver extension); none
    // when the server does not tell.
    std::optional<double> secondsSinceLastInput() const;
    // Whether a window manager that keeps the EWMH hints runs.
    bool hasWindowManager() const;

    // WindowServer
    std::optional<std::vector<WindowInfo>>
    windowList(std::uint32_t options, std::uint32_t relativeToWindow) const override;
    std::optional<QImage> hardwareCaptureWindow(std::uint32_t windowID) const override;
    void captureWindowAsync(std::uint32_t windowID, const Rect& bounds,
                            std::function<void(AsyncCaptureResult)> done) const override;
    double backingScaleFactor(const Rect& rect) const override;
    bool keepVisible(std::uint32_t windowID, const Rect& bounds) const override;
    ProcessID currentPID() const override;
    std::optional<ProcessID> keyboardFocusPID() const override;

    // AppControl
    std::optional<ProcessID> frontmostPID() const override;
    bool unhide(ProcessID pid) const override;
    bool openInBackground(const std::string& bundleIdentifier) const override;
    void protectFocus(ProcessID launched, ProcessID previous) const override;
    std::optional<bool> accessibilityAuthorization() const override;

    // ax::WindowSystemBridge
    std::optional<ProcessID> activeWindowPID() const override;
    std::optional<std::uint32_t> windowFor(ProcessID pid, const std::string& title,
                                           const std::optional<Rect>& bounds) const override;
    std::optional<ProcessID> windowPIDAt(double x, double y) const override;
    bool activate(std::uint32_t window) const override;

    struct Impl;

private:
    explicit X11Desktop(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace torvane::platform::windows
