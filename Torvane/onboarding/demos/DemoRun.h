#pragma once
// One run of a stage's script: the timers its waits count on and whether it was stopped.
//
// A scene's `play` is a coroutine whose only suspensions are `co_await run.pause(seconds)`. Each
// wait is one timer on the run's source; once the run is stopped, the wait it is parked in is
// cancelled and resumed at once, and every wait from then on fails with `DemoCancelled`, so the
// pass unwinds where it stands and nothing of it is left waiting after `stop()` returns (or, when
// the pass itself called `stop()`, at its next wait). A wait of no time does not suspend. The
// run holds one parked wait at a time: a pass is one sequence of steps. A run made with a speed
// above 1 waits that many times less than each pause asks. GUI thread only.

#include "Torvane/runtime/TimerSource.h"

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>

namespace torvane::onboarding::demos {

// A pass that was stopped: what its waits throw, and what its runner catches.
class DemoCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "the scene left the screen"; }
};

class DemoRun {
public:
    explicit DemoRun(std::shared_ptr<runtime::TimerSource> timers, double speed = 1);
    ~DemoRun();
    DemoRun(const DemoRun&) = delete;
    DemoRun& operator=(const DemoRun&) = delete;

    runtime::TimerSource& timers() const { return *timers_; }
    const std::shared_ptr<runtime::TimerSource>& sharedTimers() const { return timers_; }
    bool stopped() const { return stopped_; }
    // Stops the run: the parked wait fails now, every later one at once.
    void stop();
    // Throws `DemoCancelled` once stopped.
    void check() const;

    static runtime::TimerSource::Duration seconds(double s);

    struct Pause {
        DemoRun& run;
        runtime::TimerSource::Duration delay;
        bool await_ready() const noexcept;
        void await_suspend(std::coroutine_handle<> handle);
        void await_resume() const { run.check(); }
    };
    // `co_await run.pause(s)`: resumes `s` seconds later on the run's timers (`s` / speed).
    Pause pause(double s) { return Pause{*this, seconds(s / speed_)}; }

private:
    struct Parked {
        runtime::TimerSource::TimerId timer;
        std::coroutine_handle<> handle;
    };
    std::shared_ptr<runtime::TimerSource> timers_;
    double speed_ = 1;
    bool stopped_ = false;
    std::optional<Parked> parked_;
};

} // namespace torvane::onboarding::demos
