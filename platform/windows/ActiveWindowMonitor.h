#pragma once
// Which window the window manager holds active, and every change of it: how the desktop tells
// that another app came to the front, or that the front app's focused window changed (a
// minimised active window hands the activation on, so minimising shows here too).
//
// On X11 this is the root window's _NET_ACTIVE_WINDOW (EWMH), followed through property-change
// events on a connection and thread of the monitor's own; the window's app is its _NET_WM_PID.

#include "platform/accessibility/Accessibility.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace torvane::platform::windows {

struct ActiveWindow {
    // None when no window is active.
    std::optional<std::uint32_t> window;
    // The window's app; none when it does not say.
    std::optional<ax::ProcessID> pid;

    friend bool operator==(const ActiveWindow&, const ActiveWindow&) = default;
};

class ActiveWindowMonitor {
public:
    using Observer = std::function<void(const ActiveWindow&)>;

    virtual ~ActiveWindowMonitor() = default;

    virtual ActiveWindow current() const = 0;
    // Told after every change of current(), on the monitor's own thread; an observer may be
    // told once more while it is being removed.
    int addObserver(Observer observer) const;
    void removeObserver(int id) const;
    std::size_t observerCount() const;

protected:
    void notify(const ActiveWindow& active) const;
    // The first observer starts the listening.
    virtual void listen() const {}

private:
    mutable std::mutex observersMutex_;
    mutable std::map<int, Observer> observers_;
    mutable int nextObserver_ = 1;
};

// Activations made by a test; observers are told on the caller's thread.
class SimulatedActiveWindowMonitor final : public ActiveWindowMonitor {
public:
    void activate(ActiveWindow active);
    ActiveWindow current() const override;

private:
    mutable std::mutex mutex_;
    ActiveWindow active_;
};

// The active window of an X11 display.
class X11ActiveWindowMonitor final : public ActiveWindowMonitor {
public:
    // `display` as for xcb_connect (DISPLAY when empty).
    explicit X11ActiveWindowMonitor(std::string display = {});
    ~X11ActiveWindowMonitor() override;

    ActiveWindow current() const override;

    struct Impl;

protected:
    void listen() const override;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace torvane::platform::windows
