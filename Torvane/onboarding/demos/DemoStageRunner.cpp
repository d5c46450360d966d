#include "Torvane/onboarding/demos/DemoStageRunner.h"

#include "Torvane/kit/MotionPreference.h"

#include <utility>

namespace torvane::onboarding::demos {

DemoStageRunner::DemoStageRunner(QObject* parent)
    : QObject(parent) {}

DemoStageRunner::~DemoStageRunner() {
    stop();
}

void DemoStageRunner::setScript(DemoScript* script) {
    if (script == script_) {
        return;
    }
    disconnect(scriptGone_);
    script_ = script;
    if (script_) {
        // A scene that goes first takes its pass with it, before its state is gone.
        scriptGone_ = connect(script_, &QObject::destroyed, this, [this] { stop(); });
    }
    emit scriptChanged();
    restart();
}

void DemoStageRunner::setLoops(bool loops) {
    if (loops == loops_) {
        return;
    }
    loops_ = loops;
    emit loopsChanged();
}

void DemoStageRunner::setTimingPreset(Timing preset) {
    const DemoTiming timing =
        preset == Timing::FirstRun ? DemoTiming::firstRun() : DemoTiming::setup();
    const bool changed = preset != preset_ || !(timing == timing_);
    preset_ = preset;
    if (changed) {
        setTiming(timing);
    }
}

void DemoStageRunner::setTiming(const DemoTiming& timing) {
    if (timing == timing_) {
        return;
    }
    const double before = opacity();
    timing_ = timing;
    emit timingChanged();
    if (opacity() != before) {
        emit opacityChanged();
    }
}

void DemoStageRunner::setActive(bool active) {
    if (active == active_) {
        return;
    }
    active_ = active;
    emit activeChanged();
    if (active_) {
        start();
    } else {
        stop();
    }
}

void DemoStageRunner::setTimers(messages::OverlayTimers* timers) {
    if (timers == timers_) {
        return;
    }
    timers_ = timers;
    emit timersChanged();
    restart();
}

double DemoStageRunner::opacity() const {
    return opacity_.value_or(timing_.fadesIn ? 0.0 : 1.0);
}

void DemoStageRunner::classBegin() {
    complete_ = false;
}

void DemoStageRunner::componentComplete() {
    complete_ = true;
    start();
}

void DemoStageRunner::restart() {
    if (run_) {
        stop();
        start();
    }
}

void DemoStageRunner::start() {
    if (!complete_ || !active_ || run_ || !script_) {
        return;
    }
    messages::OverlayTimers* timers =
        timers_ ? timers_.data() : messages::OverlayTimers::continuous();
    run_ = std::make_shared<DemoRun>(timers->sharedSource());
    // The coroutine keeps its run; the task finishes on its own once stopped.
    run(run_, script_);
}

void DemoStageRunner::stop() {
    if (const std::shared_ptr<DemoRun> run = std::exchange(run_, nullptr)) {
        run->stop();
    }
    setPlaying(false);
}

QCoro::Task<> DemoStageRunner::run(std::shared_ptr<DemoRun> run, QPointer<DemoScript> script) {
    try {
        if (messages::MotionPreference::shared().reduceMotion()) {
            if (timing_.fadesIn) {
                script->reset();
                script->finish();
                setOpacity(1, DemoMotion::none());
            } else {
                script->finish();
                // Left mid-fade before, it shows again at full strength.
                if (opacity_) {
                    setOpacity(1, DemoMotion::none());
                }
            }
            co_return;
        }
        script->reset();
        for (;;) {
            if (timing_.fadesIn) {
                co_await run->pause(fadeInDelay);
            }
            setOpacity(1, fadeIn);
            setPlaying(true);
            co_await script->play(*run);
            setPlaying(false);
            if (!loops_) {
                co_return;
            }
            co_await run->pause(timing_.hold);
            setOpacity(0, fadeOut);
            co_await run->pause(timing_.faded);
            script->reset();
        }
    } catch (const DemoCancelled&) {
        // Stopped where it stood; the runner (when still there) has already let go of it.
    }
}

void DemoStageRunner::setOpacity(double opacity, DemoMotion motion) {
    const double before = this->opacity();
    const bool wasSet = opacity_.has_value();
    opacity_ = opacity;
    if (before == opacity && wasSet) {
        return;
    }
    if (!(motion == opacityMotion_)) {
        opacityMotion_ = motion;
        emit opacityMotionChanged();
    }
    if (before != opacity) {
        emit opacityChanged();
    }
}

void DemoStageRunner::setPlaying(bool playing) {
    if (playing == playing_) {
        return;
    }
    playing_ = playing;
    emit playingChanged();
}

} // namespace torvane::onboarding::demos

#include "moc_DemoStageRunner.cpp" // NOLINT(bugprone-suspicious-include)
