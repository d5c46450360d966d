#pragma once
// Keeps a browser that the agent drives from taking the front from the user's work.
//
// While the agent works (it acts, a browser task runs, or a browser window was just asked for,
// and for a few seconds after), an app that comes to the front without input of the user's own
// to explain it is handed back to the app the user was in and held there for half a second; a
// browser window that merely covers the user's window gets the user's window raised over it.
// Input of the user's own (a click, a Command change, a key aimed at another app) lets the new
// app stay. Every hand-back, and every activation left alone while or shortly after the agent
// works, is reported as "focus_guard".
//
// UserInput is the witness of the user's own input, FocusGuardLogic the rules; both run on one
// thread and are driven by a clock and timers of the caller's (tests drive them by hand).
// FocusGuard runs them on a thread of their own with an event loop; its three signals may be
// sent from any thread and only post work there.

#include "Torvane/runtime/TimerSource.h"
#include "platform/focus/FocusDesktop.h"

#include <QThread>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace torvane::runs {

using platform::focus::App;
using platform::focus::FocusDesktop;
using platform::focus::InputNotice;
using platform::focus::ProcessID;

// Seconds on a steady clock.
using GuardClock = std::function<double()>;

// A time before any real one: every time-since computed from it is huge.
inline constexpr double distantPast = -1e12;

// Whether the user's own input explains a change of the front app. It keeps the times of the
// user's clicks, Command changes and key presses, and where each key press went, never keys.
class UserInput {
public:
    // How long before the moment in question a click or Command change, and a key press,
    // still count.
    static constexpr double clickWindow = 0.5;
    static constexpr double keyWindow = 1.5;

    UserInput(FocusDesktop& desktop, GuardClock now);

    // Starts the tap when it can; safe to call any number of times.
    void listen();
    // The tap exists.
    bool seesUser() const { return tap_; }
    // The user's devices pressed a button less than clickWindow ago, and the tap has not
    // heard it yet.
    bool clickUnheard() const;
    // The user's own input that explains the front app leaving process `over` at `askedAt`:
    // "user_command", "user_click", "user_key", or none.
    std::optional<std::string> choice(ProcessID over, double askedAt) const;
    bool choseApp(ProcessID over, double askedAt) const {
        return choice(over, askedAt).has_value();
    }
    // Input up to now has been used and explains nothing later.
    void used();
    // What the tap heard.
    void saw(const InputNotice& notice);

private:
    FocusDesktop& desktop_;
    GuardClock now_;
    bool tap_ = false;
    double commandAt_ = distantPast;
    bool commandDown_ = false;
    double clickedAt_ = distantPast;
    double heardClickAt_ = distantPast;
    struct Keyed {
        double at = distantPast;
        ProcessID pid = 0;
    } keyed_;
    double usedUntil_ = distantPast;
};

// One "focus_guard" event.
struct FocusGuardReport {
    std::string outcome;
    std::string reason;
    std::string kind; // "chrome" or "app"
    std::optional<double> durationMs;
    std::optional<double> actingMs;

    friend bool operator==(const FocusGuardReport&, const FocusGuardReport&) = default;
};

// The three things the browser model tells its guard.
class FocusSignals {
public:
    virtual ~FocusSignals() = default;
    virtual void setTaskRunning(bool running) = 0;
    virtual void setActing(bool acting) = 0;
    virtual void chromeWindowOpening() = 0;
};

// The guard's state and rules. Everything runs on one thread: the caller's.
class FocusGuardLogic {
public:
    static constexpr double actingGrace = 4.0;
    static constexpr double chromeWindowWait = 5.0;
    static constexpr double repeatWindow = 1.0;
    static constexpr double checkInterval = 0.025;
    static constexpr double reportWindow = 30.0;
    static constexpr double holdLength = 0.5;
    static constexpr double holdTick = 0.01;
    static constexpr double launchAge = 10.0;
    static constexpr int raiseLimit = 4;

    using Reporter = std::function<void(FocusGuardReport)>;

    FocusGuardLogic(FocusDesktop& desktop, runtime::TimerSource& timers, GuardClock now,
                    Reporter report);
    ~FocusGuardLogic();

    // Starts the input tap.
    void start();
    // Runs a change, then a check.
    void on(const std::function<void()>& change);
    // The changes of the three signals.
    void taskRunning(bool running);
    void acting(bool acting);
    void chromeOpening();
    // What the tap heard.
    void heard(const InputNotice& notice) { input_.saw(notice); }

    // Called after every step the guard takes (a change, a tick), so its owner can read what
    // the desktop queued meanwhile.
    std::function<void()> stepped;

    bool working() const;
    bool workedRecently() const;
    const std::optional<App>& userApp() const { return userApp_; }
    std::optional<ProcessID> front() const { return front_; }
    int raises() const { return raises_; }
    bool checking() const { return checking_.has_value(); }
    std::size_t holds() const { return holds_.size(); }
    const UserInput& input() const { return input_; }

private:
    double now() const { return now_(); }
    static runtime::TimerSource::Duration seconds(double s);

    void check();
    void activated(const App& app);
    void uncover(ProcessID pid);
    void userWentTo(const App& app);
    void bringBack(const App& app);
    void hold(const App& user, const App& against, std::optional<std::string> reason);
    void holdStep(int hold, const App& user, const App& against,
                  const std::optional<std::string>& reason, double deadline);
    void report(const App& app, const std::string& outcome, const std::string& reason);

    FocusDesktop& desktop_;
    runtime::TimerSource& timers_;
    GuardClock now_;
    Reporter report_;
    const ProcessID self_;

    bool chromeTaskRunning_ = false;
    double actingEndedAt_ = distantPast;
    double chromeOpeningUntil_ = distantPast;
    double chromeAskedAt_ = distantPast;
    bool acting_ = false;
    std::optional<App> userApp_;
    std::optional<ProcessID> front_;
    bool userOnTop_ = false;
    int raises_ = 0;
    std::optional<runtime::TimerSource::TimerId> checking_;
    std::set<std::uint32_t> knownWindows_;
    double handedBackAt_ = distantPast;
    UserInput input_;
    std::map<int, runtime::TimerSource::TimerId> holds_;
    int nextHold_ = 0;
};

// The guard on a thread of its own. It lives as long as its owner (the browser model, one a
// process); its reports reach `report` on the guard's thread.
class FocusGuard final : public FocusSignals {
public:
    FocusGuard(std::unique_ptr<FocusDesktop> desktop, FocusGuardLogic::Reporter report);
    ~FocusGuard() override;

    void setTaskRunning(bool running) override;
    void setActing(bool acting) override;
    void chromeWindowOpening() override;

    // Runs `work` with the logic on the guard's thread and waits for it (tests, diagnostics).
    // Never called on the guard's thread.
    void inspect(const std::function<void(const FocusGuardLogic&)>& work);
    QThread* thread() { return &thread_; }

    class Worker;

private:
    void post(std::function<void(FocusGuardLogic&)> change);

    QThread thread_;
    Worker* worker_ = nullptr;
};

} // namespace torvane::runs
