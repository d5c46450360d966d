#pragma once
// What the window manager is asked for the app's windows that float over other apps: to keep
// such a window above the others, on every desktop and out of the task bar and the pager, and to
// give the focus back to the window that had it before an overlay took the keys.
//
// On X11 the states are _NET_WM_STATE_ABOVE, _NET_WM_STATE_STICKY, _NET_WM_STATE_SKIP_TASKBAR and
// _NET_WM_STATE_SKIP_PAGER, written into the window's _NET_WM_STATE before it is mapped (added to
// what the property holds, so the toolkit's own states stay) with WM_TAKE_FOCUS taken out of its
// WM_PROTOCOLS (so that a window that does not ask for input is never activated as it maps), and
// activation is the
// _NET_ACTIVE_WINDOW request, on a connection of the backend's own.
//
// GUI thread only.

#include "platform/accessibility/AXValue.h"

#include <QPointer>
#include <QRect>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QObject;
class QWindow;

namespace torvane::platform::windows {

class OverlayWindows {
public:
    virtual ~OverlayWindows() = default;

    // Marks a window that is not mapped yet as an overlay; false when the desktop could not be
    // asked.
    virtual bool markOverlay(std::uint32_t window) = 0;
    // As markOverlay, but the window stays on the desktop the user is on (_NET_WM_DESKTOP)
    // instead of following the user to every desktop.
    virtual bool markOverlayHere(std::uint32_t window) { return markOverlay(window); }
    // Asks the window manager to make that window active again.
    virtual void activate(std::uint32_t window) = 0;
    // Gives the keyboard's input focus straight to a window, without the window manager: to a
    // panel that bypasses it, or back to a window that stayed the active one meanwhile.
    virtual void focusInput(std::uint32_t window) = 0;
    // Stacks one of the app's own windows directly above another app's window (its top-level
    // frame), or above every window when none is given; false when that window is gone. One
    // request, on the toolkit's own connection (the window is the toolkit's).
    virtual bool orderAbove(QWindow& window, std::optional<std::uint32_t> other) = 0;
    // Stacks one of the app's own windows directly above another of its own.
    virtual void orderAbove(QWindow& window, QWindow& sibling) = 0;
    // Whether one of the app's own windows is still directly above another app's window (its
    // top-level frame) in the stacking order; none when the desktop cannot tell.
    virtual std::optional<bool> isDirectlyAbove(QWindow& window, std::uint32_t other) = 0;
    // Moves and sizes one of the app's own windows to `frame` (global points), in one request sent
    // with the next `flushFrames`. The toolkit's own geometry of the window follows once the
    // display server has told it of the change, a turn of the event loop later: until then the
    // toolkit would skip a move of its own to the frame it still believes the window has, so a
    // window moved here is moved here only, and its owner keeps the frame it asked for. A window
    // not made yet (no native window) takes the frame at once and is made there.
    virtual void setFrame(QWindow& window, const QRect& frame);
    // Sends the frames asked for since the last call.
    virtual void flushFrames() {}
    // Whether a compositing manager draws the screen (it owns _NET_WM_CM_S<screen>), so that
    // windows may be translucent; without one they are shaped and solid.
    virtual bool composited() { return false; }
    // Where one of the app's own windows takes pointer input (the X Shape extension's input
    // region, window coordinates): only inside these rectangles, the rest lets every press
    // through to what lies below. False when the desktop could not be asked.
    virtual bool setInputRegion(QWindow& window, const std::vector<QRect>& rects) {
        (void)window;
        (void)rects;
        return false;
    }

    // The desktop the user is on (_NET_CURRENT_DESKTOP); none when the window manager does not
    // say.
    virtual std::optional<std::uint32_t> currentDesktop() { return std::nullopt; }
    // The window shows on the desktop the user is on: it is on every desktop or on that one;
    // true when the window manager does not say.
    virtual bool onCurrentDesktop(std::uint32_t) { return true; }
    // A pointer button is down anywhere on the desktop, as the display server tells (the
    // toolkit sees presses on its own windows only).
    virtual bool pointerButtonsDown() { return false; }
    // Asks where the pointer is on the desktop, in the display's pixels, without waiting for
    // the display server: `answer` runs on the GUI thread once it replied (none when it cannot
    // be asked, then before this returns). The display server takes each client's requests in
    // turn: a question that waited for it would wait as long as it is busy, as it is after a run
    // of window moves.
    virtual void askPointer(std::function<void(std::optional<ax::Point>)> answer) {
        answer(std::nullopt);
    }
    // `changed` runs on the GUI thread after each change of the current desktop, until the
    // token is given back.
    virtual int watchDesktops(std::function<void()> changed) {
        desktopWatchers_[++nextWatcher_] = std::move(changed);
        return nextWatcher_;
    }
    virtual void unwatchDesktops(int token) { desktopWatchers_.erase(token); }

protected:
    void desktopChanged() {
        // A watcher may give its token back while it is told.
        const auto watchers = desktopWatchers_;
        for (const auto& [token, changed] : watchers) {
            if (desktopWatchers_.count(token)) {
                changed();
            }
        }
    }
    std::map<int, std::function<void()>> desktopWatchers_;
    int nextWatcher_ = 0;
};

// Records what it is asked, for tests and for a session without a display.
class SimulatedOverlayWindows final : public OverlayWindows {
public:
    struct Call {
        Call(std::string what, std::uint32_t window,
             std::optional<std::uint32_t> other = std::nullopt)
            : what(std::move(what))
            , window(window)
            , other(other) {}
        // "markOverlay", "markOverlayHere", "activate", "focusInput", "orderAbove",
        // "inputRegion" or "frame" (0 for a window not made yet)
        std::string what;
        std::uint32_t window = 0;
        // For "orderAbove": the window it was stacked above, none for the top.
        std::optional<std::uint32_t> other;
        friend bool operator==(const Call&, const Call&) = default;
    };

    bool markOverlay(std::uint32_t window) override {
        calls.push_back({"markOverlay", window});
        return true;
    }
    bool markOverlayHere(std::uint32_t window) override {
        calls.push_back({"markOverlayHere", window});
        if (desktop) {
            windowDesktops[window] = *desktop;
        }
        return true;
    }
    void activate(std::uint32_t window) override { calls.push_back({"activate", window}); }
    void focusInput(std::uint32_t window) override { calls.push_back({"focusInput", window}); }
    // Recorded; the stacking order below is kept as a window manager would.
    bool orderAbove(QWindow& window, std::optional<std::uint32_t> other) override;
    void orderAbove(QWindow& window, QWindow& sibling) override;
    std::optional<bool> isDirectlyAbove(QWindow& window, std::uint32_t other) override;
    // Recorded, and kept in `frames`; the window itself takes the frame on a later turn of the
    // event loop, as it would once the display server told it (at once when it has no native
    // window yet), and never while the caller lays its windows out.
    void setFrame(QWindow& window, const QRect& frame) override;
    bool composited() override { return compositor; }
    bool setInputRegion(QWindow& window, const std::vector<QRect>& rects) override;
    std::optional<std::uint32_t> currentDesktop() override { return desktop; }
    bool onCurrentDesktop(std::uint32_t window) override {
        const auto it = windowDesktops.find(window);
        return it == windowDesktops.end() || !desktop || it->second == *desktop;
    }
    bool pointerButtonsDown() override { return buttonsDown; }
    // Answers at once.
    void askPointer(std::function<void(std::optional<ax::Point>)> answer) override {
        ++pointerQuestions;
        answer(pointer);
    }
    // The windows stacked so far, bottom to top: other apps' windows as the test lists them (a
    // test raises one by moving it to the end), the app's own by their numbers as they are
    // stacked. A window of `gone` is no window.
    std::vector<std::uint32_t> stacking;
    std::vector<std::uint32_t> gone;
    // The user went to another desktop.
    void switchDesktop(std::uint32_t to) {
        desktop = to;
        desktopChanged();
    }

    std::vector<Call> calls;
    // Where each window was last asked to be, as the display server would have it.
    std::map<const QWindow*, QRect> frames;
    // The input regions set, by window.
    std::map<std::uint32_t, std::vector<QRect>> inputRegions;
    bool compositor = false;
    std::optional<std::uint32_t> desktop;
    // Windows kept on one desktop; any other is on all of them.
    std::map<std::uint32_t, std::uint32_t> windowDesktops;
    bool buttonsDown = false;
    // Where the pointer is, in the display's pixels; none: the display server cannot be asked.
    std::optional<ax::Point> pointer;
    int pointerQuestions = 0;

    SimulatedOverlayWindows();
    ~SimulatedOverlayWindows() override;
    // What the windows are told their frames in, a turn of the loop after `flushFrames` (the X11
    // backend sends them within it): whoever weighs the panels' framing tells it by this.
    const QObject* teller() const { return teller_.get(); }

private:
    void tellFrames();
    // The frames asked for that the windows have not taken yet, in the order asked.
    std::vector<std::pair<QPointer<QWindow>, QRect>> untold_;
    // What the telling runs in: the telling is dropped with it.
    std::unique_ptr<QObject> teller_;
};

class X11OverlayWindows final : public OverlayWindows {
public:
    // `display` as for xcb_connect (DISPLAY when empty); connects on first use.
    explicit X11OverlayWindows(std::string display = {});
    ~X11OverlayWindows() override;

    bool markOverlay(std::uint32_t window) override;
    bool markOverlayHere(std::uint32_t window) override;
    void activate(std::uint32_t window) override;
    void focusInput(std::uint32_t window) override;
    bool orderAbove(QWindow& window, std::optional<std::uint32_t> other) override;
    void orderAbove(QWindow& window, QWindow& sibling) override;
    std::optional<bool> isDirectlyAbove(QWindow& window, std::uint32_t other) override;
    // On the toolkit's own connection, so that the request comes before a map of the window
    // the toolkit asks for later: a window shown after a new frame maps there.
    void setFrame(QWindow& window, const QRect& frame) override;
    void flushFrames() override;
    bool composited() override;
    bool setInputRegion(QWindow& window, const std::vector<QRect>& rects) override;
    std::optional<std::uint32_t> currentDesktop() override;
    bool onCurrentDesktop(std::uint32_t window) override;
    bool pointerButtonsDown() override;
    void askPointer(std::function<void(std::optional<ax::Point>)> answer) override;
    int watchDesktops(std::function<void()> changed) override;
    void unwatchDesktops(int token) override;

    struct Impl;

private:
    bool mark(std::uint32_t window, bool sticky);
    std::unique_ptr<Impl> impl_;
};

} // namespace torvane::platform::windows
