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
    // Told, on the monitor's own thread, after the active window's title changed; titles are
    // followed from the first of these on (a word per change of the active window's properties
    // costs the monitor a wake-up, so nobody pays it who does not ask).
    int addTitleObserver(std::function<void()> observer) const;
    void removeTitleObserver(int id) const;

protected:
    void notify(const ActiveWindow& active) const;
    void notifyTitle() const;
    // The first observer starts the listening.
    virtual void listen() const {}
    // The first title observer starts the following of titles.
    virtual void listenForTitles() const {}

private:
    mutable std::mutex observersMutex_;
    mutable std::map<int, Observer> observers_;
    mutable std::map<int, std::function<void()>> titleObservers_;
    mutable int nextObserver_ = 1;
    mutable bool listened_ = false;
    mutable bool titlesFollowed_ = false;
};

// Activations made by a test; observers are told on the caller's thread.
class SimulatedActiveWindowMonitor final : public ActiveWindowMonitor {
public:
    void activate(ActiveWindow active);
    // `active` comes to the front just after the next read of current() has answered: the
    // moment between a caller's look and anything it does next.
    void activateAfterNextRead(ActiveWindow active);
    // The active window's title changed.
    void retitle();
    ActiveWindow current() const override;

private:
    mutable std::mutex mutex_;
    mutable ActiveWindow active_;
    mutable std::optional<ActiveWindow> afterRead_;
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
    void listenForTitles() const override;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace torvane::platform::windows
