// The sign-in tour over one whole pass of its script (17.2 s), as the sign-in screen shows it:
// the window's background, the sign-in button and the tour over them, drawn by Qt Quick's
// software renderer as the app draws its views. Beside it in the same run, the same screen with
// the tour blank (reduced motion), made to draw whole frames 60 times a second. Goals:
//   - the tour's mean frame within 2 times the blank screen's mean frame;
//   - no frame over 16 ms on the GUI thread (counted);
//   - no frame drawn in the script's rests (the card being read, the pause before the next
//     pass) once their fades have run.
// A frame is timed from the window's update request to the swap of its picture, which the
// software renderer does on the GUI thread. Run it on the test desktop for the X11 figures
// (scripts/test-desktop.sh build/bench/sign_in_tour_bench); offscreen it draws all the same.

#include "Torvane/kit/MotionPreference.h"
#include "bench/FrameLog.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickWindow>
#include <benchmark/benchmark.h>
#include <memory>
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

constexpr double frameGoal = 2.0;
constexpr double longFrameMs = 16.0;
constexpr double passSeconds = 17.2;
// The rests, in seconds after the tour came: the first card being read once it has opened and
// the glyph has faded, the second likewise, and the pause before the next pass.
struct Rest {
    double from, to;
};
constexpr Rest rests[] = {{3.5, 6.6}, {11.0, 14.1}, {14.9, 17.1}};

QGuiApplication& application() {
    return torvane::bench::guiApplication("sign-in-tour-bench");
}

constexpr const char* screen = R"(
import QtQuick
import QtQuick.Controls
import Torvane.Kit
import Torvane.Onboarding
Window {
    width: 920
    height: 596
    visible: true
    title: "Sign-in tour"
    color: Theme.background
    Button {
        text: "Sign in with Google"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 40
    }
    SignInTour {
        anchors.fill: parent
        topClearance: 97.2
    }
}
)";

void BM_TourPassBesideTheBlankScreen(benchmark::State& state) {
    application();
    auto& motion = torvane::messages::MotionPreference::shared();
    for (auto _ : state) {
        // The tour, one whole pass from when its screen came.
        motion.setAnimationsEnabled(true);
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral(":/qt/qml"));
        auto tour = makeWindow(engine, screen);
        FrameLog tourFrames(tour.get());
        runFor(passSeconds);
        tour.reset();

        // The same screen with the tour blank, made to draw as many frames over a while.
        motion.setAnimationsEnabled(false);
        const auto blankFrames = torvane::bench::wholeFrames(screen, 4.0);
        motion.setAnimationsEnabled(true);

        int longFrames = 0;
        for (const auto& f : tourFrames.frames) {
            longFrames += f.ms > longFrameMs ? 1 : 0;
        }
        int inRests = 0;
        for (const auto& f : tourFrames.frames) {
            for (const Rest& r : rests) {
                inRests += f.at >= r.from && f.at < r.to ? 1 : 0;
            }
        }
        const double tourMean = meanFrameMs(tourFrames.frames);
        const double blankMean = meanFrameMs(blankFrames);
        state.counters["tour_frames"] = double(tourFrames.frames.size());
        state.counters["tour_frame_ms"] = tourMean;
        state.counters["blank_frame_ms"] = blankMean;
        state.counters["ratio"] = blankMean > 0 ? tourMean / blankMean : 0;
        state.counters["goal"] = frameGoal;
        state.counters["frames_over_16ms"] = longFrames;
        state.counters["frames_over_16ms_goal"] = 0;
        state.counters["frames_in_rests"] = inRests;
        state.counters["frames_in_rests_goal"] = 0;
        state.counters["x11"] = QGuiApplication::platformName() == QLatin1String("xcb");
    }
}
BENCHMARK(BM_TourPassBesideTheBlankScreen)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
