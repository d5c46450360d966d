#include "Torvane/runs/FocusGuard.h"

#include <algorithm>
#include <chrono>

namespace torvane::runs {

FocusGuardLogic::FocusGuardLogic(FocusDesktop& desktop, runtime::TimerSource& timers,
                                 GuardClock now, Reporter report)
    : desktop_(desktop)
    , timers_(timers)
    , now_(std::move(now))
    , report_(std::move(report))
    , self_(desktop.currentPID())
    , input_(desktop, now_) {}

FocusGuardLogic::~FocusGuardLogic() {
    if (checking_) {
        timers_.cancel(*checking_);
    }
    for (const auto& [hold, timer] : holds_) {
        timers_.cancel(timer);
    }
}

runtime::TimerSource::Duration FocusGuardLogic::seconds(double s) {
    return std::chrono::duration_cast<runtime::TimerSource::Duration>(
        std::chrono::duration<double>(s));
}

void FocusGuardLogic::start() {
    input_.listen();
}

bool FocusGuardLogic::working() const {
    const double t = now();
    return acting_ || chromeTaskRunning_ || t - actingEndedAt_ < actingGrace ||
           t < chromeOpeningUntil_;
}

bool FocusGuardLogic::workedRecently() const {
    const double t = now();
    return std::min(t - actingEndedAt_, t - chromeAskedAt_) < reportWindow;
}

void FocusGuardLogic::taskRunning(bool running) {
    if (chromeTaskRunning_ && !running) {
        actingEndedAt_ = now();
    }
    chromeTaskRunning_ = running;
}

void FocusGuardLogic::acting(bool acting) {
    if (acting_ && !acting) {
        actingEndedAt_ = now();
    }
    acting_ = acting;
}

void FocusGuardLogic::chromeOpening() {
    chromeAskedAt_ = now();
    chromeOpeningUntil_ = chromeAskedAt_ + chromeWindowWait;
}

void FocusGuardLogic::on(const std::function<void()>& change) {
    if (change) {
        change();
    }
    check();
    if (stepped) {
        stepped();
    }
}

void FocusGuardLogic::check() {
    if (const auto pid = desktop_.frontProcess()) {
        if (front_ == *pid) {
            uncover(*pid);
        } else if (const auto app = desktop_.app(*pid)) {
            front_ = *pid;
            activated(*app);
        }
    }
    // Checks repeat only while the guard works; while idle only signals and activations run
    // one.
    if (working()) {
        if (!checking_) {
            checking_ = timers_.start(seconds(checkInterval), [this] {
                checking_.reset();
                on({});
            });
        }
    } else if (checking_) {
        timers_.cancel(*checking_);
        checking_.reset();
    }
}

void FocusGuardLogic::activated(const App& app) {
    if (userApp_ && userApp_->pid == app.pid) {
        input_.listen();
        return;
    }
    const double sinceHandBack = now() - handedBackAt_;
    bool popup = false;
    if (chromeTaskRunning_ && app.isBrowser) {
        popup = sinceHandBack < repeatWindow;
        if (!popup) {
            // A window the browser did not have when the user went to their app.
            const auto windows = desktop_.browserWindows();
            popup = !std::includes(knownWindows_.begin(), knownWindows_.end(), windows.begin(),
                                   windows.end());
        }
    }
    const bool agentCaused = working() && input_.seesUser() && app.regular && app.pid != self_;
    // An app launched moments ago is judged against its launch: the click that launched it
    // came before it could take the front.
    const double askedAt = app.launchedSecondsAgo && *app.launchedSecondsAgo < launchAge
                               ? now() - *app.launchedSecondsAgo
                               : now();
    if (userApp_) {
        const auto choice = input_.choice(userApp_->pid, askedAt);
        if ((popup || agentCaused) && !choice) {
            if (input_.clickUnheard()) {
                // The click may yet explain it: see this activation again at the next check.
                front_.reset();
                input_.listen();
                return;
            }
            handedBackAt_ = now();
            const App user = *userApp_;
            bringBack(user);
            const std::string reason = popup ? "chrome_popup" : "agent";
            const bool reported = sinceHandBack >= repeatWindow;
            hold(user, app, reported ? std::optional(reason) : std::nullopt);
            if (reported) {
                report(app, "handed_back", reason);
            }
            input_.listen();
            return;
        }
        if (working()) {
            report(app, "left_in_front", !popup && !agentCaused ? "no_input_tap" : *choice);
        } else if (!choice && workedRecently()) {
            report(app, "left_in_front", "late");
        }
    }
    input_.used();
    userWentTo(app);
    input_.listen();
}

void FocusGuardLogic::userWentTo(const App& app) {
    userApp_ = app;
    userOnTop_ = false;
    raises_ = 0;
    knownWindows_ = desktop_.browserWindows();
}

void FocusGuardLogic::uncover(ProcessID pid) {
    if (!working() || !userApp_ || userApp_->pid != pid) {
        return;
    }
    if (!desktop_.covered(pid)) {
        userOnTop_ = true;
        return;
    }
    // Raised only once seen uncovered since the user arrived or since the last raise, and at
    // most five times a stay.
    if (!userOnTop_ || raises_ > raiseLimit || input_.clickUnheard() || input_.choice(pid, now())) {
        return;
    }
    userOnTop_ = false;
    ++raises_;
    desktop_.raise(pid);
}

void FocusGuardLogic::bringBack(const App& app) {
    desktop_.bringBack(app.pid);
    front_ = app.pid;
}

void FocusGuardLogic::hold(const App& user, const App& against, std::optional<std::string> reason) {
    const int id = ++nextHold_;
    const double deadline = now() + holdLength;
    holds_[id] = timers_.start(seconds(holdTick), [this, id, user, against, reason, deadline] {
        holdStep(id, user, against, reason, deadline);
        if (stepped) {
            stepped();
        }
    });
}

void FocusGuardLogic::holdStep(int id, const App& user, const App& against,
                               const std::optional<std::string>& reason, double deadline) {
    holds_.erase(id);
    // The user moved on, or acted.
    if (!userApp_ || userApp_->pid != user.pid || input_.choice(user.pid, now())) {
        return;
    }
    const bool backInFront = desktop_.frontProcess() == against.pid && !input_.clickUnheard();
    if (now() < deadline) {
        if (backInFront) {
            bringBack(user);
        }
        holds_[id] = timers_.start(seconds(holdTick), [this, id, user, against, reason, deadline] {
            holdStep(id, user, against, reason, deadline);
            if (stepped) {
                stepped();
            }
        });
        return;
    }
    if (backInFront && reason) {
        report(against, "still_in_front", *reason);
    }
}

void FocusGuardLogic::report(const App& app, const std::string& outcome,
                             const std::string& reason) {
    if (!app.regular || app.pid == self_ || !report_) {
        return;
    }
    const double t = now();
    FocusGuardReport r;
    r.outcome = outcome;
    r.reason = reason;
    r.kind = app.isBrowser ? "chrome" : "app";
    if (app.isBrowser && t - chromeAskedAt_ < reportWindow) {
        r.durationMs = (t - chromeAskedAt_) * 1000;
    }
    if (acting_) {
        r.actingMs = 0;
    } else if (actingEndedAt_ != distantPast) {
        r.actingMs = (t - actingEndedAt_) * 1000;
    }
    report_(std::move(r));
}

} // namespace torvane::runs
