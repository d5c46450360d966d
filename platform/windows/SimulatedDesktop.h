#pragma once
// A deterministic window server and app control built from JSON fixtures.
//
// Fixture shape (the "desktop" object of a fixture file, all keys optional):
//   { "currentPID": 1, "frontmostPID": 501, "scale": 2, "keepVisible": true,
//     "permissionDatabase": true | false | null,
//     "hardwareCapture": true,                 // whether the fast capture exists at all
//     "unhide": { "501": true }, "open": { "com.example.notes": true },
//     "windows": [ { "number": 31, "pid": 501, "layer": 0, "bounds": [x, y, w, h],
//                    "frame": [x, y, w, h], "alpha": 0.9, "name": "Draft", "onScreen": true,
//                    "image": { "width": 800, "height": 600, "color": "#3366cc",
//                               "noise": false },
//                    "hardware": true,          // the fast capture answers for it
//                    "async": "image" | "none" | "never" | "error" } ] }
// Windows are listed front to back. A "never" asynchronous capture does not call back, so
// a caller's time-out is exercised without waiting for one.

#include "platform/windows/WindowServer.h"

#include <boost/json/value.hpp>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>

namespace torvane::platform::windows {

class DesktopFixtureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SimulatedDesktop final : public WindowServer, public AppControl {
public:
    SimulatedDesktop() = default;
    // Loads (replaces) the desktop; throws DesktopFixtureError.
    void load(const boost::json::value& desktop);

    // Scripting from tests.
    void setWindows(std::vector<WindowInfo> windows);
    void setImage(std::uint32_t windowID, QImage image);
    void setKeepVisible(bool on);
    void setFrontmostPID(std::optional<ProcessID> pid);
    // Where the keys are, as the window server would say (none: it does not say; the default).
    void setKeyboardFocusPID(std::optional<ProcessID> pid);
    // Runs when an app is unhidden or reopened (a test adds the window it then shows).
    void onShow(std::function<void()> hook);
    // Delivers asynchronous captures on the calling thread (tests that drive time by hand).
    void setAsyncDeliveryInline(bool on);

    int hardwareCaptures() const;
    int asyncCaptures() const;
    std::vector<ProcessID> unhidden() const;
    std::vector<std::string> opened() const;
    std::vector<std::pair<ProcessID, ProcessID>> focusProtections() const;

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

private:
    enum class Async { image, none, never, error };
    struct Window {
        WindowInfo info;
        std::optional<QImage> image;
        bool hardware = true;
        Async async = Async::image;
    };

    mutable std::mutex mutex_;
    std::vector<Window> windows_;
    ProcessID currentPID_ = 1;
    std::optional<ProcessID> frontmostPID_;
    std::optional<ProcessID> keyboardFocusPID_;
    double scale_ = 1;
    bool keepVisible_ = true;
    bool hardwareCapture_ = true;
    std::optional<bool> permissionDatabase_;
    std::map<ProcessID, bool> unhideAnswers_;
    std::map<std::string, bool> openAnswers_;
    std::function<void()> onShow_;
    bool deliverInline_ = false;
    mutable int hardwareCaptures_ = 0;
    mutable int asyncCaptures_ = 0;
    mutable std::vector<ProcessID> unhidden_;
    mutable std::vector<std::string> opened_;
    mutable std::vector<std::pair<ProcessID, ProcessID>> protections_;
};

} // namespace torvane::platform::windows
