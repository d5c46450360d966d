// The setup scenes as the setup window draws them, in Qt Quick's software renderer:
//   - one pass of the new-hire form, of the context-to-suggestion, of the off-limits, of the
//     browser-tab and of the unlock scene,
//     each beside the same stage on its finished frame (reduced motion) made to draw whole
//     frames 60 times a second: the pass's mean frame within 2 times the finished frame's, no
//     GUI-thread frame over 16 ms, and no frame drawn in the 3 s after the pass once its last
//     animation has run (both counted; the window's first frame, which builds its scene and
//     loads its fonts, is reported on its own); the context card's measures during the pass
//     (once per showing at most) and the off-limits pages' blurs (one per change of what they
//     show);
//   - a looked-away window of 166 × 158: one blurred frame (its grab, the blur and the frame
//     that draws it, timed as every frame here) within 3 times a bare grab of the same item;
//   - the resident memory of the Screen Recording page with its scene played within 4 MB of the
//     same page with an empty slot.
// A frame is timed from the window's update request to the swap of its picture, which the
// software renderer does on the GUI thread. Run it on the test desktop for the X11 figures
// (scripts/test-desktop.sh build/bench/demo_scenes_bench); offscreen it draws all the same.

#include "Torvane/kit/MotionPreference.h"
#include "Torvane/onboarding/demos/DemoBlur.h"
#include "Torvane/onboarding/demos/DemoStageRunner.h"
#include "Torvane/onboarding/demos/DemoTyping.h"
#include "Torvane/onboarding/demos/FormDemoLayout.h"
#include "Torvane/onboarding/demos/FormDemoState.h"
#include "Torvane/onboarding/demos/OffLimitsDemoState.h"
#include "bench/FrameLog.h"
#include "bench/ResidentMemory.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>
#include <unistd.h>
#include <vector>

Q_IMPORT_QML_PLUGIN(Torvane_OnboardingPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Onboarding_DemosPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_OverlaysPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_KitPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_MessagesPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Onboarding_AnchorsPlugin)

using torvane::bench::FrameLog;
using torvane::bench::makeWindow;
using torvane::bench::meanFrameMs;
using torvane::bench::runFor;

namespace {

using namespace torvane;

constexpr double frameGoal = 2.0;
constexpr double blurGoal = 3.0;
constexpr double memoryGoalMB = 4.0;
constexpr double longFrameMs = 16.0;

QGuiApplication& application() {
    return torvane::bench::guiApplication("demo-scenes-bench");
}

// The window of a setup step: the page's background and the scene where the page holds it.
constexpr const char* formScreen = R"(
import QtQuick
import Torvane.Kit
import Torvane.Onboarding.Demos
Window {
    width: 920
    height: 596
    visible: true
    title: "Form scene"
    color: Theme.background
    property alias scene: demo
    FormDemo {
        id: demo
        x: 180
        y: 42
    }
}
)";

// The Screen Recording and privacy steps' scenes where their pages hold them.
constexpr const char* contextScreen = R"(
import QtQuick
import Torvane.Kit
import Torvane.Onboarding
Window {
    width: 920
    height: 596
    visible: true
    title: "Context scene"
    color: Theme.background
    property alias scene: demo
    ContextDemo {
        id: demo
        x: 180
        y: 42
    }
}
)";

constexpr const char* offLimitsScreen = R"(
import QtQuick
import Torvane.Kit
import Torvane.Onboarding.Demos
Window {
    width: 920
    height: 596
    visible: true
    title: "Off-limits scene"
    color: Theme.background
    property alias scene: demo
    OffLimitsDemo {
        id: demo
        x: 180
        y: 42
    }
}
)";

// The Chrome extension step's scene where its page holds it, and the device-pairing screen's.
constexpr const char* chromeScreen = R"(
import QtQuick
import Torvane.Kit
import Torvane.Onboarding.Demos
Window {
    width: 920
    height: 596
    visible: true
    title: "Browser-tab scene"
    color: Theme.background
    property alias scene: demo
    ChromeDemo {
        id: demo
        x: 180
        y: 42
    }
}
)";

constexpr const char* unlockScreen = R"(
import QtQuick
import Torvane.Kit
import Torvane.Onboarding.Demos
Window {
    width: 920
    height: 596
    visible: true
    title: "Unlock scene"
    color: Theme.background
    property alias scene: demo
    UnlockDemo {
        id: demo
        x: 180
        y: 42
    }
}
)";

constexpr const char* lookedScreen = R"(
import QtQuick
import Torvane.Kit
import Torvane.Onboarding.Demos
Window {
    width: 400
    height: 300
    visible: true
    color: Theme.background
    property alias looked: looked
    property alias page: page
    LookedAway {
        id: looked
        x: 20
        y: 20
        width: 166
        height: 158
        Rectangle {
            id: page
            anchors.fill: parent
            color: Theme.field
            Column {
                x: 10; y: 10; spacing: 4
                Text { text: "Available balance"; font.pixelSize: 9; color: Theme.secondary }
                Text { text: "$4,218.06"; font.pixelSize: 18; font.weight: Font.DemiBold }
                DemoLines { width: 140; widths: [1, 0.8, 0.6, 0.9, 0.4] }
            }
        }
    }
}
)";

// The Screen Recording page's place for its scene, with the scene or without it.
constexpr const char* pageScreen = R"(
import QtQuick
import Torvane.Kit
import Torvane.Onboarding
Window {
    width: 920
    height: 596
    visible: true
    color: Theme.background
    property bool withScene: true
    Loader {
        x: 180
        y: 42
        sourceComponent: withScene ? scene : null
    }
    Component {
        id: scene
        ContextDemo {}
    }
}
)";

// The form scene's pass: its play time from the stage's reset, as the script lays it out.
double formPassSeconds() {
    using namespace onboarding::demos;
    double t = 4.1;
    for (std::size_t i = 0; i < FormDemoLayout::fieldCount; ++i) {
        const double p = FormDemoLayout::pace(i);
        const auto n = demoPrefixes(QString::fromUtf16(FormDemoState::form()[i].value)).size();
        t += FormDemoLayout::travel(i) + 0.05 + 0.1 * p +
             double(n) * FormDemoLayout::typingInterval(i) + 0.15 * p;
    }
    return t + 0.5 + 0.05 + 0.2;
}

// One pass of a scene's screen beside the same screen on its finished frame (reduced motion,
// every frame a full redraw): the mean frame of each, the frames over 16 ms, and those drawn in
// the 3 s after the pass (the hold of a looping stage, the kept frame of one that plays once).
// `watch` sees the screen before the pass and adds counters of its own after it.
using Watch = std::function<std::function<void(benchmark::State&)>(QQuickWindow&)>;

void passBesideFinishedFrame(benchmark::State& state, const char* source, double pass,
                             const Watch& watch = {}) {
    application();
    auto& motion = messages::MotionPreference::shared();
    for (auto _ : state) {
        motion.setAnimationsEnabled(true);
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral(":/qt/qml"));
        auto screen = makeWindow(engine, source);
        FrameLog frames(screen.get());
        const auto report = watch ? watch(*screen) : std::function<void(benchmark::State&)>{};
        // The pass and its hold, counted from the moment the pass really ended (on a busy
        // machine every wait is a little late, so the pass runs longer than its plan): the
        // cross-fade ends 0.35 s after the pass, the hold 3 s after.
        auto* stage = screen->property("scene").value<QObject*>();
        auto* runner = stage
                           ? stage->property("runner").value<onboarding::demos::DemoStageRunner*>()
                           : nullptr;
        if (!runner) {
            state.SkipWithError("the scene has no runner");
            return;
        }
        double passEnd = -1;
        QObject::connect(runner, &onboarding::demos::DemoStageRunner::playingChanged, runner, [&] {
            if (!runner->playing() && passEnd < 0) {
                passEnd = frames.now();
            }
        });
        const double limit = 2 * pass + 10;
        while ((passEnd < 0 || frames.now() < passEnd + 3.0 - 0.05) && frames.now() < limit) {
            runFor(0.05);
        }
        if (report) {
            report(state);
        }
        screen.reset();
        if (passEnd < 0) {
            state.SkipWithError("the pass did not end");
            return;
        }

        motion.setAnimationsEnabled(false);
        const auto stillFrames = torvane::bench::wholeFrames(source, 3.0);
        motion.setAnimationsEnabled(true);

        int longFrames = 0;
        int inHold = 0;
        // The window's first frame builds its scene and loads its fonts; it is told apart.
        double longest = 0;
        double longestAt = 0;
        for (std::size_t i = 1; i < frames.frames.size(); ++i) {
            const auto& f = frames.frames[i];
            if (f.ms > longest) {
                longest = f.ms;
                longestAt = f.at;
            }
        }
        for (std::size_t i = 0; i < frames.frames.size(); ++i) {
            const auto& f = frames.frames[i];
            longFrames += i > 0 && f.ms > longFrameMs ? 1 : 0;
            inHold += f.at >= passEnd + 0.45 && f.at < passEnd + 3.0 - 0.05 ? 1 : 0;
        }
        const double passMean = meanFrameMs(frames.frames);
        const double stillMean = meanFrameMs(stillFrames);
        state.counters["pass_frames"] = double(frames.frames.size());
        state.counters["pass_s"] = passEnd;
        state.counters["planned_pass_s"] = pass;
        state.counters["pass_frame_ms"] = passMean;
        state.counters["finished_frame_ms"] = stillMean;
        state.counters["ratio"] = stillMean > 0 ? passMean / stillMean : 0;
        state.counters["goal"] = frameGoal;
        state.counters["frames_over_16ms"] = longFrames;
        state.counters["first_frame_ms"] = frames.frames.empty() ? 0 : frames.frames.front().ms;
        state.counters["longest_frame_ms"] = longest;
        state.counters["longest_frame_at_s"] = longestAt;
        state.counters["frames_over_16ms_goal"] = 0;
        state.counters["frames_in_hold"] = inHold;
        state.counters["frames_in_hold_goal"] = 0;
        state.counters["x11"] = QGuiApplication::platformName() == QLatin1String("xcb");
    }
}

void BM_FormPassBesideItsFinishedFrame(benchmark::State& state) {
    passBesideFinishedFrame(state, formScreen, formPassSeconds());
}
BENCHMARK(BM_FormPassBesideItsFinishedFrame)->Unit(benchmark::kSecond)->Iterations(1);

// Grabs `item` and waits for the picture; the time it took in ms (negative when it failed).
double timedGrab(QQuickItem* item, QImage* picture = nullptr) {
    QElapsedTimer t;
    t.start();
    QSharedPointer<QQuickItemGrabResult> grab = item->grabToImage();
    if (!grab) {
        return -1;
    }
    QEventLoop loop;
    QObject::connect(grab.data(), &QQuickItemGrabResult::ready, &loop, &QEventLoop::quit);
    loop.exec();
    if (picture) {
        *picture = grab->image();
    }
    return t.nsecsElapsed() / 1e6;
}

// The context scene: its card is measured once per showing (the heights it reports).
void BM_ContextPassBesideItsFinishedFrame(benchmark::State& state) {
    passBesideFinishedFrame(state, contextScreen, 7.45, [](QQuickWindow& window) {
        // The scene's items are the window's objects, not its content item's: looked for there.
        auto* card = window.findChild<QQuickItem*>(QStringLiteral("interactionDetailOverlay"));
        auto measured = std::make_shared<int>(0);
        if (card) {
            QObject::connect(card, &QQuickItem::implicitHeightChanged, card,
                             [measured] { ++*measured; });
        }
        return std::function<void(benchmark::State&)>(
            [measured, found = card != nullptr](benchmark::State& s) {
                s.counters["card_found"] = found;
                s.counters["card_measures"] = *measured;
                s.counters["card_measures_goal"] = 1;
            });
    });
}
BENCHMARK(BM_ContextPassBesideItsFinishedFrame)->Unit(benchmark::kSecond)->Iterations(1);

// The off-limits scene: each blurred page is blurred again only when what it shows changed
// (the sign-in page once when it goes out of sight and once for each bullet after the third;
// the bank page once).
void BM_OffLimitsPassBesideItsFinishedFrame(benchmark::State& state) {
    using onboarding::demos::OffLimitsDemoLayout::bulletCount;
    using onboarding::demos::OffLimitsDemoLayout::hiddenAtBullet;
    passBesideFinishedFrame(state, offLimitsScreen, 2.47 + 5.35, [](QQuickWindow& window) {
        const auto blurOf = [&](const char* name) {
            auto* looked = window.findChild<QQuickItem*>(QString::fromLatin1(name));
            return looked ? looked->findChild<QQuickItem*>(QStringLiteral("lookedAwayBlur"))
                          : nullptr;
        };
        QPointer<QQuickItem> signIn = blurOf("signInLookedAway");
        QPointer<QQuickItem> bank = blurOf("bankLookedAway");
        return std::function<void(benchmark::State&)>([signIn, bank](benchmark::State& s) {
            s.counters["sign_in_blurs"] = signIn ? signIn->property("blurs").toInt() : -1;
            s.counters["sign_in_blurs_goal"] = 1 + (bulletCount - hiddenAtBullet);
            s.counters["bank_blurs"] = bank ? bank->property("blurs").toInt() : -1;
            s.counters["bank_blurs_goal"] = 1;
        });
    });
}
BENCHMARK(BM_OffLimitsPassBesideItsFinishedFrame)->Unit(benchmark::kSecond)->Iterations(1);

// The browser-tab and unlock scenes, whose passes the stage times from their scripts: the pass
// given is an upper bound for the wait (10 s), reported as planned.
void BM_ChromePassBesideItsFinishedFrame(benchmark::State& state) {
    passBesideFinishedFrame(state, chromeScreen, 10.0);
}
BENCHMARK(BM_ChromePassBesideItsFinishedFrame)->Unit(benchmark::kSecond)->Iterations(1);

void BM_UnlockPassBesideItsFinishedFrame(benchmark::State& state) {
    passBesideFinishedFrame(state, unlockScreen, 10.0);
}
BENCHMARK(BM_UnlockPassBesideItsFinishedFrame)->Unit(benchmark::kSecond)->Iterations(1);

void BM_LookedAwayBesideABareGrab(benchmark::State& state) {
    application();
    for (auto _ : state) {
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral(":/qt/qml"));
        auto screen = makeWindow(engine, lookedScreen);
        auto* looked = screen->property("looked").value<QQuickItem*>();
        auto* page = screen->property("page").value<QQuickItem*>();
        runFor(0.3);
        constexpr int rounds = 20;
        double bare = 0;
        for (int i = 0; i < rounds; ++i) {
            bare += timedGrab(page);
        }
        bare /= rounds;
        FrameLog frames(screen.get());
        double blurred = 0;
        double blurOnly = 0;
        auto* blur = looked->findChild<QQuickItem*>(QStringLiteral("lookedAwayBlur"));
        for (int i = 0; i < rounds; ++i) {
            looked->setProperty("away", false);
            runFor(0.05);
            QElapsedTimer t;
            t.start();
            const int before = blur->property("blurs").toInt();
            looked->setProperty("away", true);
            while (blur->property("blurs").toInt() == before) {
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            }
            // The grab and the blur, as the bare grab is timed, then the frame that shows it,
            // timed as every frame here from its update request to its swap: the wait for that
            // frame's turn of the window's frame clock (the badge fades in meanwhile) is not
            // work of the blur.
            const double grabbedAndBlurred = t.nsecsElapsed() / 1e6;
            frames.restart();
            while (frames.frames.empty()) {
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            }
            blurred += grabbedAndBlurred + frames.frames.front().ms;
            blurOnly += grabbedAndBlurred;
        }
        blurOnly /= rounds;
        state.counters["grab_and_blur_ms"] = blurOnly;
        // The blur alone, on the same picture.
        QImage picture;
        timedGrab(page, &picture);
        QElapsedTimer alone;
        alone.start();
        for (int i = 0; i < rounds; ++i) {
            benchmark::DoNotOptimize(onboarding::demos::DemoBlur::blurred(picture, 6));
        }
        state.counters["blur_alone_ms"] = alone.nsecsElapsed() / 1e6 / rounds;
        blurred /= rounds;
        state.counters["blurred_frame_ms"] = blurred;
        state.counters["bare_grab_ms"] = bare;
        state.counters["ratio"] = bare > 0 ? blurred / bare : 0;
        state.counters["goal"] = blurGoal;
    }
}
BENCHMARK(BM_LookedAwayBesideABareGrab)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SetupPageMemoryWithItsScene(benchmark::State& state) {
    application();
    for (auto _ : state) {
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral(":/qt/qml"));
        auto screen = makeWindow(engine, pageScreen);
        screen->setProperty("withScene", false);
        runFor(1.0);
        const double empty = bench::residentMB(getpid());
        screen->setProperty("withScene", true);
        // To the card at the end of the pass, held.
        runFor(8.0);
        const double playing = bench::residentMB(getpid());
        state.counters["empty_slot_mb"] = empty;
        state.counters["scene_playing_mb"] = playing;
        state.counters["growth_mb"] = playing - empty;
        state.counters["goal_mb"] = memoryGoalMB;
    }
}
BENCHMARK(BM_SetupPageMemoryWithItsScene)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
