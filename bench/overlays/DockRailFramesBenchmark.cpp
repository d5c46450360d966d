// The dock's rail drawing its frames while its labels open and fold, beside its limits in one
// run: the rail view over the real dock model (four rows) in a window of its own (offscreen,
// drawn by the software renderer), each frame the rail's springs stepped by 1/120 s on the
// injected timers, laid out and drawn.
// Beside it, the floor: frames of the same rail at rest, drawn again whole. Goals: an animated
// frame takes at most 2 times a resting one on average, and no animated frame takes over 16 ms
// (counted).

#include "Torvane/home/data/HomeModel.h"
#include "Torvane/home/log/HomeLogDismissals.h"
#include "Torvane/kit/AppStyle.h"
#include "Torvane/kit/MotionPreference.h"
#include "Torvane/kit/OverlayTimers.h"
#include "Torvane/overlays/dock/AmbientDockModel.h"
#include "Torvane/overlays/pointer/CursorAdaptiveIcon.h"
#include "Torvane/runtime/JSONValue.h"
#include "Torvane/runtime/RuntimeClient.h"
#include "Torvane/runtime/RuntimeProtocol.h"
#include "Torvane/runtime/TimerSource.h"
#include "bench/overlays/DockBenchHome.h"
#include "platform/windows/DisplayScreens.h"
#include "tests/Torvane/identity/TestSupport.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(Torvane_OverlaysPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_HomePlugin)
Q_IMPORT_QML_PLUGIN(Torvane_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_RunsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_SuggestionsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_PermissionsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_SharingPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_KitPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_MessagesPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Onboarding_AnchorsPlugin)

using namespace torvane;
using namespace torvane::overlays;

namespace {

constexpr double frameGoal = 2.0;
constexpr double slowFrameMs = 16.0;
constexpr auto frameStep = std::chrono::microseconds(8333);
// Frames of one open and one fold: the opening spring rests well within 30 frames.
constexpr int framesPerMove = 30;

const char* const scene = R"(
import QtQuick
import QtQuick.Window
import Torvane.Overlays

Window {
    property alias model: rail.model
    property alias timers: rail.timers
    width: 320
    height: 420
    visible: true
    AmbientDockRailView {
        id: rail
        anchors.fill: parent
    }
}
)";

// A Home of four chats, the dock model over it on one screen, and its rail in a window.
struct Rail : bench::DockBenchHome {
    Rail()
        : DockBenchHome(QStringLiteral("torvane-rail-bench.ini"),
                        {{0, 0, 1440, 900}, {0, 25, 1440, 875}, 1, "LAPTOP", "eDP-1"}) {
        engine.addImportPath(QStringLiteral(":/qt/qml"));
        QQmlComponent component(&engine);
        component.setData(scene, QUrl::fromLocalFile(QStringLiteral("/bench/DockRail.qml")));
        window.reset(qobject_cast<QQuickWindow*>(component.createWithInitialProperties(
            {{QStringLiteral("model"), QVariant::fromValue(static_cast<QObject*>(model.get()))},
             {QStringLiteral("timers"), QVariant::fromValue(static_cast<QObject*>(&springs))}})));
        if (!window || !QTest::qWaitForWindowExposed(window.get())) {
            std::fprintf(stderr, "the rail's window never showed: %s\n",
                         qPrintable(component.errorString()));
            std::abort();
        }
        QCoreApplication::processEvents();
    }
    ~Rail() {
        window.reset();
        model.reset();
    }

    // One frame: the springs one step on, the bindings and layout brought up to date, drawn.
    // At rest nothing would be drawn again, so a resting frame first marks the whole rail for
    // drawing (its opacity moved by a thousandth and back on the next).
    double frame(bool resting) {
        const auto start = std::chrono::steady_clock::now();
        if (resting) {
            auto* rail = window->findChild<QQuickItem*>(QStringLiteral("dockRail"));
            rail->setOpacity(rail->opacity() == 1.0 ? 0.999 : 1.0);
        }
        springTimers->advance(frameStep);
        QCoreApplication::processEvents();
        const QImage drawn = window->grabWindow();
        if (drawn.isNull()) {
            std::fprintf(stderr, "the rail's window drew nothing\n");
            std::abort();
        }
        benchmark::DoNotOptimize(drawn.constBits());
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count();
    }
    double surfaceWidth() const {
        auto* surface = window->findChild<QQuickItem*>(QStringLiteral("dockSurface"));
        return surface ? surface->width() : 0;
    }

    std::shared_ptr<runtime::ManualTimerSource> springTimers =
        std::make_shared<runtime::ManualTimerSource>();
    messages::OverlayTimers springs{springTimers};
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
};

void BM_RailFramesWhileLabelsOpenAndFold(benchmark::State& state) {
    Rail r;
    double animatedMs = 0;
    double restMs = 0;
    double slowest = 0;
    std::int64_t animated = 0;
    std::int64_t resting = 0;
    std::int64_t slow = 0;
    bool opened = false;
    bool folded = false;
    for (auto _ : state) {
        for (const bool open : {true, false}) {
            r.model->setRailHovered(open);
            QCoreApplication::processEvents();
            // Only the frames in which the surface moved count as animated.
            double width = r.surfaceWidth();
            for (int i = 0; i < framesPerMove; ++i) {
                const double ms = r.frame(false);
                const double now = r.surfaceWidth();
                if (now == width) {
                    continue;
                }
                width = now;
                animatedMs += ms;
                slowest = std::max(slowest, ms);
                slow += ms > slowFrameMs;
                ++animated;
            }
            (open ? opened : folded) = open ? r.surfaceWidth() > 44 : r.surfaceWidth() == 44;
            // The floor: the same rail at rest, drawn as often.
            for (int i = 0; i < framesPerMove; ++i) {
                restMs += r.frame(true);
                ++resting;
            }
        }
    }
    const double frame = animatedMs / double(animated);
    const double rest = restMs / double(resting);
    state.counters["frame_ms"] = frame;
    state.counters["rest_frame_ms"] = rest;
    state.counters["ratio"] = frame / rest;
    state.counters["ratio_goal"] = frameGoal;
    state.counters["slowest_ms"] = slowest;
    state.counters["frames_over_16ms"] = double(slow);
    state.counters["frames_over_16ms_goal"] = 0;
    state.counters["animated_frames"] = double(animated);
    if (!opened || !folded || animated == 0) {
        state.SkipWithError("the rail did not open and fold");
    }
}
BENCHMARK(BM_RailFramesWhileLabelsOpenAndFold)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    qputenv("TORVANE_DESKTOP", "simulated");
    torvane::messages::useAppStyle();
    // Drawn on the processor, as the app draws without a GL driver: the same renderer for every
    // frame, the resting ones included.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    // Animated whatever this desktop prefers.
    messages::MotionPreference::shared().setAnimationsEnabled(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
