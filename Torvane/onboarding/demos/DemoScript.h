#pragma once
// What a scene hands its stage: its state object, which knows how to go back to its first frame
// (`reset`), jump to its last (`finish`) and play one pass from the first to the last (`play`),
// all without looking outside the scene. `reset` and `finish` set every value without motion;
// `play` waits only through its run (DemoRun), so a stopped run ends it at its next wait. A pass
// whose scene goes away is unwound after the scene's own parts are gone, so a pass lets
// `DemoCancelled` pass through and touches nothing of its scene once a wait has failed. The stage
// holds no more of the scene than this. GUI thread only.
//
// Also the kit's fixed sizes and the stage's pacing.

#include "Torvane/onboarding/demos/DemoRun.h"

#include <QObject>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

namespace torvane::onboarding::demos {

// Every setup scene's stage, and the title bar of a mock window.
inline constexpr QSizeF setupDemoSize{560, 260};
inline constexpr double demoTitleBarHeight = 22;

// How a stage paces its passes: whether the scene fades in at the start of each pass (and is
// invisible before the first), how long a looping stage keeps the finished frame, and how long
// after the fade-out starts it resets for the next pass.
struct DemoTiming {
    bool fadesIn = false;
    double hold = 3.0;
    double faded = 0.4;

    static constexpr DemoTiming setup() { return {false, 3.0, 0.4}; }
    static constexpr DemoTiming firstRun() { return {true, 2.2, 0.45}; }
    friend constexpr bool operator==(const DemoTiming&, const DemoTiming&) = default;
};

class DemoScript : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A scene's state is one of its kinds")

public:
    using QObject::QObject;

    virtual void reset() = 0;
    virtual void finish() = 0;
    virtual QCoro::Task<> play(DemoRun& run) = 0;
};

} // namespace torvane::onboarding::demos
