#pragma once
// Hand-moved time for the demo kit's tests: a manual timer source behind the kit's timers, the
// time in seconds, and the motion preference put back after each test.

#include "Torvane/kit/MotionPreference.h"
#include "Torvane/kit/OverlayTimers.h"
#include "Torvane/runtime/TimerSource.h"

#include <chrono>
#include <memory>

namespace torvane::onboarding::demos::testing {

struct DemoRig {
    DemoRig()
        : source(std::make_shared<runtime::ManualTimerSource>())
        , timers(std::make_unique<messages::OverlayTimers>(source)) {}
    ~DemoRig() { setReduceMotion(false); }

    double now() const { return std::chrono::duration<double>(source->now()).count(); }
    void advanceTo(double seconds) {
        const auto target = std::chrono::round<runtime::TimerSource::Duration>(
            std::chrono::duration<double>(seconds));
        if (target > source->now()) {
            source->advance(target - source->now());
        }
    }
    static void setReduceMotion(bool reduce) {
        messages::MotionPreference::shared().setAnimationsEnabled(!reduce);
    }

    std::shared_ptr<runtime::ManualTimerSource> source;
    std::unique_ptr<messages::OverlayTimers> timers;
};

} // namespace torvane::onboarding::demos::testing
