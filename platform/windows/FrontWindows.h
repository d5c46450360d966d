#pragma once
// The window in front, as the readers of the front app's window ask for it: the app whose window
// the window manager holds active, and that app's front window with its title, and a word to
// whoever watches after either may have changed, so nobody has to poll them.
//
// On X11 the front app is the owner (_NET_WM_PID) of the active window (_NET_ACTIVE_WINDOW),
// followed through the window manager's change events; the front window is that same window,
// numbered by its client window's id and titled by _NET_WM_NAME, else WM_NAME. A look costs one
// property read: the title. Any thread.

#include "platform/accessibility/Accessibility.h"
#include "platform/windows/ActiveWindowMonitor.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace torvane::platform::windows {

struct FrontWindow {
    // The window server's number of the window.
    std::uint32_t id = 0;
    // Empty when the window has none.
    std::string title;

    friend bool operator==(const FrontWindow&, const FrontWindow&) = default;
};

class FrontWindows {
public:
    using Changed = std::function<void()>;

    virtual ~FrontWindows() = default;
    // The process of the app whose window is active; none when no window is active or the
    // window names no process.
    virtual std::optional<ax::ProcessID> frontmostPID() const = 0;
    // The app's front window: the active window while the app owns it; none while another
    // app's window, or none, is active.
    virtual std::optional<FrontWindow> frontWindow(ax::ProcessID pid) const = 0;

    // `changed` is told, on any thread, after the active window or its title may have changed
    // (it asks again to learn what changed); a watcher may be told once more while it is being
    // removed, so what it reaches must outlive that.
    int watch(Changed changed) const;
    void unwatch(int id) const;
    std::size_t watcherCount() const;

protected:
    // The watchers, shared with whatever tells them from another thread.
    struct Watchers {
        std::mutex mutex;
        std::map<int, Changed> changed;
        int next = 1;
        void tell();
    };
    // The first watcher starts the listening.
    virtual void listen() const {}
    std::shared_ptr<Watchers> watchers_ = std::make_shared<Watchers>();
};

// A front window a test sets.
class SimulatedFrontWindows final : public FrontWindows {
public:
    // `window` none: no window is active. Watchers are told on the caller's thread.
    void set(std::optional<ax::ProcessID> pid, std::optional<FrontWindow> window);
    // Reads asked so far, for the tests that count them.
    int reads() const;

    std::optional<ax::ProcessID> frontmostPID() const override;
    std::optional<FrontWindow> frontWindow(ax::ProcessID pid) const override;

private:
    mutable std::mutex mutex_;
    std::optional<ax::ProcessID> pid_;
    std::optional<FrontWindow> window_;
    mutable int reads_ = 0;
};

// The front window of an X11 display, following the display's active window through `active`
// (from the first question on) and reading titles on a connection of its own.
class X11FrontWindows final : public FrontWindows {
public:
    // `display` as for xcb_connect (DISPLAY when empty); `active` outlives this.
    X11FrontWindows(const ActiveWindowMonitor& active, std::string display = {});
    ~X11FrontWindows() override;

    std::optional<ax::ProcessID> frontmostPID() const override;
    std::optional<FrontWindow> frontWindow(ax::ProcessID pid) const override;

    struct Impl;

protected:
    void listen() const override;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace torvane::platform::windows
