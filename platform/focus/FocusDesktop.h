#pragma once
// What the focus guard asks of the desktop: which app is in front, bringing an app back to the
// front, whether an app's frontmost window is covered by another app's window, the browser's
// windows, raising an app's window, and the user's own input as an input tap hears it.
//
// Every member runs on the guard's thread, except that a backend may be made elsewhere. What
// arrives on its own (the front app changing, input) is read by pump(), which the guard calls
// whenever descriptor() becomes readable and after each of its own steps.
//
// On X11 the front app is the window manager's _NET_ACTIVE_WINDOW and its _NET_WM_PID; an app
// is brought back with the _NET_ACTIVE_WINDOW request; stacking comes from
// _NET_CLIENT_LIST_STACKING; the browser's windows are told by WM_CLASS; the input tap reads
// XInput2 raw events and tells posted input by its source device (the XTEST devices).

#include "platform/accessibility/AXValue.h"
#include "platform/accessibility/Accessibility.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>

namespace torvane::platform::focus {

using ax::ProcessID;

// A running app as the guard judges it.
struct App {
    ProcessID pid = 0;
    // The browser the agent drives (Google Chrome or Chromium).
    bool isBrowser = false;
    // The app shows ordinary windows to the user; panels, docks, tray and background
    // programs do not.
    bool regular = false;
    // How long ago the process started; none when unknown.
    std::optional<double> launchedSecondsAgo;

    friend bool operator==(const App&, const App&) = default;
};

// One key press, Command change or button press as the input tap hears it. Only the time it
// is heard, where a key went and whether Command is down are kept: never a key or a character.
struct InputNotice {
    enum class Kind { keyDown, commandChanged, buttonDown };
    Kind kind = Kind::buttonDown;
    // Made by a program (synthetic input), not by the user's own devices.
    bool posted = false;
    // keyDown: the app that had the keyboard focus.
    std::optional<ProcessID> target;
    // commandChanged: whether Command (the logo key) is down after the change.
    bool commandDown = false;

    friend bool operator==(const InputNotice&, const InputNotice&) = default;
};

class FocusDesktop {
public:
    // The front app may have changed.
    using Activated = std::function<void()>;
    using Heard = std::function<void(const InputNotice&)>;

    virtual ~FocusDesktop() = default;

    // Readable while pump() has something to deliver; -1 when there is nothing to watch.
    virtual int descriptor() const = 0;
    // Delivers what has arrived since the last call, in order.
    virtual void pump(const Activated& activated, const Heard& heard) = 0;

    // ---- window queries ----

    // The process in front; none when it cannot be told.
    virtual std::optional<ProcessID> frontProcess() = 0;
    // The running app of a process; none when there is no such app.
    virtual std::optional<App> app(ProcessID pid) = 0;
    // Makes an app the front app again.
    virtual void bringBack(ProcessID pid) = 0;
    // Makes the app's window with those bounds (global, top-left origin) the active window
    // again: of the app's ordinary windows the one whose frame or content lies nearest them.
    virtual void bringBack(ProcessID pid, const ax::Rect& bounds) {
        (void)bounds;
        bringBack(pid);
    }
    // Whether another regular app's ordinary window lies in front of the app's frontmost
    // ordinary window; windows of other kinds, and of this program, never cover.
    virtual bool covered(ProcessID pid) = 0;
    // The browser's ordinary windows, shown or not.
    virtual std::set<std::uint32_t> browserWindows() = 0;
    // Raises the app's frontmost window without activating it; failures leave it in place.
    virtual void raise(ProcessID pid) = 0;
    // This program.
    virtual ProcessID currentPID() const = 0;

    // ---- the input tap ----

    // Starts hearing input when it can; true while it hears. Safe to call any number of times.
    virtual bool listen() = 0;
    // Seconds since the user's own devices last pressed a mouse button, as the system knows it
    // ahead of the tap; none when the system does not tell.
    virtual std::optional<double> secondsSinceHardwareClick() = 0;
    // Without a tap: whether Command is held now, and the seconds since the last left click
    // (none when not known).
    virtual bool commandHeld() = 0;
    virtual std::optional<double> secondsSinceLeftClick() = 0;
};

} // namespace torvane::platform::focus
