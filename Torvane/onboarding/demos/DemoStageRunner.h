#pragma once
// The runner of a stage's script, for as long as the stage is on a visible window (`active`):
// it resets the scene, fades it in, plays a pass and, when it loops, keeps the finished frame,
// fades the scene out, resets it and plays again. With reduced motion on when it starts, it shows
// the finished frame and plays nothing. Only the scene's `opacity` changes; the card around it
// stays. Leaving the screen stops the pass at its next wait and calls nothing after; coming back
// starts again from a reset.
//
// Before the runner first sets it, the scene's opacity is 0 for a stage that fades in and 1 for
// one that does not, so a fading stage shows its empty card from its first frame. The waits
// count on `timers` (the process's continuous clock when none is given). GUI thread only.

#include "Torvane/kit/OverlayTimers.h"
#include "Torvane/onboarding/demos/DemoMotion.h"
#include "Torvane/onboarding/demos/DemoScript.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

namespace torvane::onboarding::demos {

class DemoStageRunner : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(torvane::onboarding::demos::DemoScript* script READ script WRITE setScript NOTIFY
                   scriptChanged)
    Q_PROPERTY(bool loops READ loops WRITE setLoops NOTIFY loopsChanged)
    Q_PROPERTY(Timing timing READ timingPreset WRITE setTimingPreset NOTIFY timingChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(
        torvane::messages::OverlayTimers* timers READ timers WRITE setTimers NOTIFY timersChanged)
    // The scene's opacity, and how it goes there.
    Q_PROPERTY(double opacity READ opacity NOTIFY opacityChanged)
    Q_PROPERTY(torvane::onboarding::demos::DemoMotion opacityMotion READ opacityMotion NOTIFY
                   opacityMotionChanged)
    // A pass is playing (false while holding, fading, stopped or finished).
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)

public:
    enum class Timing { Setup, FirstRun };
    Q_ENUM(Timing)

    static constexpr double fadeInDelay = 0.03;
    static constexpr DemoMotion fadeIn = DemoMotion::easeOut(0.3);
    static constexpr DemoMotion fadeOut = DemoMotion::easeIn(0.4);

    explicit DemoStageRunner(QObject* parent = nullptr);
    ~DemoStageRunner() override;

    DemoScript* script() const { return script_; }
    void setScript(DemoScript* script);
    bool loops() const { return loops_; }
    void setLoops(bool loops);
    Timing timingPreset() const { return preset_; }
    void setTimingPreset(Timing preset);
    const DemoTiming& timing() const { return timing_; }
    // A pacing of its own; the preset property keeps its last value.
    void setTiming(const DemoTiming& timing);
    bool active() const { return active_; }
    void setActive(bool active);
    messages::OverlayTimers* timers() const { return timers_; }
    void setTimers(messages::OverlayTimers* timers);

    double opacity() const;
    DemoMotion opacityMotion() const { return opacityMotion_; }
    bool playing() const { return playing_; }

    void classBegin() override;
    void componentComplete() override;

signals:
    void scriptChanged();
    void loopsChanged();
    void timingChanged();
    void activeChanged();
    void timersChanged();
    void opacityChanged();
    void opacityMotionChanged();
    void playingChanged();

private:
    void restart();
    void start();
    void stop();
    QCoro::Task<> run(std::shared_ptr<DemoRun> run, QPointer<DemoScript> script);
    void setOpacity(double opacity, DemoMotion motion);
    void setPlaying(bool playing);

    QPointer<DemoScript> script_;
    QMetaObject::Connection scriptGone_;
    bool loops_ = true;
    Timing preset_ = Timing::Setup;
    DemoTiming timing_ = DemoTiming::setup();
    bool active_ = false;
    bool complete_ = true;
    QPointer<messages::OverlayTimers> timers_;
    std::optional<double> opacity_;
    DemoMotion opacityMotion_;
    bool playing_ = false;
    std::shared_ptr<DemoRun> run_;
};

} // namespace torvane::onboarding::demos
