#pragma once
// The focus guard's rules on a simulated desktop, with time moved by hand: the user's app, a
// browser, another regular app, a menu-bar app and this program, and the reports the guard
// made.

#include "Torvane/runs/FocusGuard.h"
#include "Torvane/runtime/TimerSource.h"
#include "platform/focus/SimulatedFocusDesktop.h"

#include <chrono>
#include <vector>

namespace torvane::runs::testing {

using platform::focus::SimulatedFocusDesktop;

inline constexpr ProcessID self = 1;
inline const App user{100, false, true, std::nullopt};
inline const App chrome{200, true, true, std::nullopt};
inline const App other{300, false, true, std::nullopt};
inline const App menuBar{400, false, false, std::nullopt};
inline const App thisProgram{self, false, true, std::nullopt};

struct GuardHarness {
    explicit GuardHarness(bool tap = true) {
        desktop.setTapAvailable(tap);
        for (const auto& app : {user, chrome, other, menuBar, thisProgram}) {
            desktop.addApp(app);
        }
        logic.start();
    }

    double now() const { return 1000 + std::chrono::duration<double>(timers.now()).count(); }
    void advance(double seconds) {
        timers.advance(std::chrono::duration_cast<runtime::TimerSource::Duration>(
            std::chrono::duration<double>(seconds)));
    }
    // Delivers what the desktop queued (activations, input), as the guard's thread does.
    void pump() {
        desktop.pump([this] { logic.on({}); },
                     [this](const InputNotice& notice) { logic.heard(notice); });
    }
    // The user's app in front and known to the guard, and the agent acting.
    void settled(bool acting = true) {
        desktop.activate(user.pid);
        pump();
        if (acting) {
            logic.on([this] { logic.acting(true); });
        }
        reports.clear();
    }
    void activate(const App& app) {
        desktop.activate(app.pid);
        pump();
    }
    void hear(InputNotice::Kind kind, bool posted = false, std::optional<ProcessID> target = {},
              bool commandDown = false) {
        desktop.hear(InputNotice{kind, posted, target, commandDown});
        pump();
    }
    std::vector<std::string> outcomes() const {
        std::vector<std::string> out;
        for (const auto& r : reports) {
            out.push_back(r.outcome + "/" + r.reason + "/" + r.kind);
        }
        return out;
    }

    SimulatedFocusDesktop desktop{self};
    runtime::ManualTimerSource timers;
    std::vector<FocusGuardReport> reports;
    FocusGuardLogic logic{desktop, timers, [this] { return now(); },
                          [this](FocusGuardReport r) { reports.push_back(std::move(r)); }};
};

} // namespace torvane::runs::testing
