#pragma once
// Holding back pointer presses for a while: while the guard is held, every press of the left,
// middle, right or side buttons anywhere on the desktop, with any modifiers, comes here first,
// and is decided: it goes on, untouched, to whatever lies under the pointer (our own windows
// included), or is swallowed together with its drag and its release, so that nothing receives
// them. The wheel never comes here.
//
// The pointer waits for each decision. Where the GUI thread has published the rules a press is
// decided by (`publish`), the guard decides it at once where it reads it, with no turn of the GUI
// thread; else it asks `Handlers::lands` on the GUI thread. A press that gets no decision within
// `decisionTimeout` goes on by itself: a busy GUI thread never freezes the desktop's pointer.
//
// Nothing of a press beyond its place and its button leaves the backend, and nothing of it is
// kept or logged.
//
// GUI thread only, but for `publish` and `published`, which any thread may call.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace torvane::platform::input {

struct PointerPress {
    enum class Button { left, right, other };
    // Global pixels, top-left origin.
    double x = 0;
    double y = 0;
    Button button = Button::left;
    friend bool operator==(const PointerPress&, const PointerPress&) = default;
};

// How presses are decided until the next rules come: a press goes on inside one of `goOn`
// (edges included), a right press everywhere with `rightGoesOn`, and every other press is
// swallowed.
struct PointerPressRules {
    struct Rect {
        // Global pixels, top-left origin.
        double x = 0;
        double y = 0;
        double width = 0;
        double height = 0;
        bool contains(double px, double py) const {
            return px >= x && px <= x + width && py >= y && py <= y + height;
        }
        friend bool operator==(const Rect&, const Rect&) = default;
    };
    std::vector<Rect> goOn;
    bool rightGoesOn = false;

    bool lands(const PointerPress& press) const;
    friend bool operator==(const PointerPressRules&, const PointerPressRules&) = default;
};

class PointerPressGuard {
public:
    // How long a press waits for its decision before it goes on.
    static constexpr std::chrono::milliseconds decisionTimeout{50};

    struct Handlers {
        // Whether the press goes on to what lies under it; false swallows it.
        std::function<bool(const PointerPress&)> lands;
        const void* owner = nullptr;
    };

    virtual ~PointerPressGuard() = default;

    void setHandlers(Handlers handlers) { handlers_ = std::move(handlers); }
    const void* owner() const { return handlers_.owner; }
    // The rules the next presses are decided by where they are read, until others come; none
    // sends each press to `Handlers::lands` again. Publish none before anything the rules were
    // worked out from changes, and the new rules once they are worked out again.
    void publish(std::shared_ptr<const PointerPressRules> rules) {
        std::lock_guard guard(rulesLock_);
        rules_ = std::move(rules);
    }
    std::shared_ptr<const PointerPressRules> published() const {
        std::lock_guard guard(rulesLock_);
        return rules_;
    }
    // Holds the presses from now on, the right button's only with `right` (a call without it
    // lets that button go, for the right-click catcher to take). False when the desktop refused
    // (another program holds the left button) or cannot be reached; a later call tries again.
    virtual bool grab(bool right) = 0;
    // Lets the presses go; a press still waiting goes on, a swallowed one still held ends. When
    // this returns, the desktop has let go.
    virtual void ungrab() = 0;
    virtual bool grabbed() const = 0;
    // Why the last grab failed, for the log.
    virtual std::string lastError() const { return {}; }

protected:
    Handlers handlers_;

private:
    mutable std::mutex rulesLock_;
    std::shared_ptr<const PointerPressRules> rules_;
};

// The desktop's rules played by a test: a press is decided by the published rules, else asked
// on the caller's thread.
class SimulatedPointerPressGuard final : public PointerPressGuard {
public:
    enum class Receiver { app, swallowed };

    void setRefused(bool refused) { refused_ = refused; }
    // The user presses, drags with the button down, releases: where each went.
    Receiver press(PointerPress press);
    Receiver drag();
    Receiver release();
    // A press whose decision never comes in time: it goes on (the time-out's replay).
    Receiver pressUnanswered();
    int grabs() const { return grabs_; }
    int ungrabs() const { return ungrabs_; }
    int appEvents() const { return appEvents_; }

    bool grab(bool right) override;
    void ungrab() override;
    bool grabbed() const override { return grabbed_; }
    bool holdsRight() const { return grabbed_ && right_; }

private:
    Receiver to(bool app);
    bool right_ = true;

    bool refused_ = false;
    bool grabbed_ = false;
    // A swallowed press is down: its drag and release are swallowed too.
    bool dropping_ = false;
    int grabs_ = 0;
    int ungrabs_ = 0;
    int appEvents_ = 0;
};

// The presses of an X11 display: passive grabs on the root window of the buttons 1, 2, 3, 8 and
// 9 with any modifiers, in synchronous pointer mode, on a connection of its own read on a thread
// of its own, which answers a press itself from the published rules. A grabbed press freezes the
// pointer until it is answered: going on replays it to
// the window under the pointer as if no grab were there; a swallow lets the pointer run on under
// the active grab that the press started, which keeps its motion and release here until every
// button is up. The reader replays itself a press left unanswered for `decisionTimeout`. A
// button another program holds is left alone and asked for again at the next grab(); the guard
// counts as held once it holds the left button. The connection is made at the first grab.
class X11PointerPressGuard final : public PointerPressGuard {
public:
    explicit X11PointerPressGuard(std::string display = {});
    ~X11PointerPressGuard() override;
    X11PointerPressGuard(const X11PointerPressGuard&) = delete;
    X11PointerPressGuard& operator=(const X11PointerPressGuard&) = delete;

    bool grab(bool right) override;
    void ungrab() override;
    bool grabbed() const override;

    std::string lastError() const override;
    // Presses replayed because no decision came in time, and presses swallowed, since the start.
    int timedOut() const;
    int swallowed() const;

    struct Connection;

private:
    bool connect();
    void decide(unsigned long long serial, PointerPress press);

    std::string display_;
    std::shared_ptr<Connection> connection_;
    std::string connectError_;
};

} // namespace torvane::platform::input
