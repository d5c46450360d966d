// The folder first run's card as the Home draws it, in Qt Quick's software renderer:
//   - the choice stage with both demos looping (one loop of the sort demo, 9.56 s, and more),
//     beside the same stage under reduced motion made to draw whole frames 60 times a second:
//     the looping stage's mean frame within 2 times the still one's, and no GUI-thread frame over
//     16 ms (counted; the window's first frame, which builds the card and loads its fonts, is
//     reported on its own);
//   - the resident memory of a Home-sized window with the card and both demos playing, within
//     5 MB of the same window without it, and within 1 MB of that again once the card closed.
// The card is drawn without a folder model, as before the model has loaded: the cards' texts
// are empty and their buttons off, the demos play all the same. A frame is timed from the
// window's update request to the swap of its picture. Run it on the test desktop for the X11
// figures (scripts/test-desktop.sh build/bench/folder_first_run_bench); offscreen it draws all
// the same.

#include "Torvane/kit/MotionPreference.h"
#include "bench/FrameLog.h"
#include "bench/ResidentMemory.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickWindow>
#include <benchmark/benchmark.h>
#include <unistd.h>

Q_IMPORT_QML_PLUGIN(Torvane_Home_FoldersPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_HomePlugin)
Q_IMPORT_QML_PLUGIN(Torvane_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_KitPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_MessagesPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Onboarding_AnchorsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Onboarding_DemosPlugin)

using torvane::bench::FrameLog;
using torvane::bench::makeWindow;
using torvane::bench::meanFrameMs;
using torvane::bench::runFor;

namespace {

using namespace torvane;

constexpr double frameGoal = 2.0;
constexpr double longFrameMs = 16.0;
constexpr double shownGoalMB = 5.0;
constexpr double closedGoalMB = 1.0;
// A little more than one loop of the sort demo (9.56 s), so that every beat of both is drawn.
constexpr double loopSeconds = 10.5;

QGuiApplication& application() {
    return bench::guiApplication("folder-first-run-bench");
}

// The Home window's size with the card over it, shown or not.
constexpr const char* homeScreen = R"(
import QtQuick
import Torvane.Kit
import Torvane.Home.Folders
Window {
    width: 1100
    height: 720
    visible: true
    title: "Folder first run"
    color: Theme.background
    property bool shows: true
    Loader {
        anchors.fill: parent
        active: shows
        sourceComponent: HomeFolderFirstRunModal {}
    }
}
)";

void BM_ChoiceStageBesideReducedMotion(benchmark::State& state) {
    application();
    auto& motion = messages::MotionPreference::shared();
    for (auto _ : state) {
        motion.setAnimationsEnabled(true);
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral(":/qt/qml"));
        auto screen = makeWindow(engine, homeScreen);
        FrameLog frames(screen.get());
        runFor(loopSeconds);
        screen.reset();

        motion.setAnimationsEnabled(false);
        const auto stillFrames = torvane::bench::wholeFrames(homeScreen, 3.0);
        motion.setAnimationsEnabled(true);

        // The card's entrance (0.35 s) scales and fades the whole card: its frames are told
        // apart from those of the demos' loop.
        constexpr double entrance = 0.5;
        int longFrames = 0;
        int longInEntrance = 0;
        double longest = 0;
        double longestAt = 0;
        for (std::size_t i = 1; i < frames.frames.size(); ++i) {
            const auto& f = frames.frames[i];
            longFrames += f.ms > longFrameMs ? 1 : 0;
            longInEntrance += f.ms > longFrameMs && f.at < entrance ? 1 : 0;
            if (f.ms > longest) {
                longest = f.ms;
                longestAt = f.at;
            }
        }
        const double loopMean = meanFrameMs(frames.frames);
        const double stillMean = meanFrameMs(stillFrames);
        state.counters["loop_frames"] = double(frames.frames.size());
        state.counters["loop_frame_ms"] = loopMean;
        state.counters["still_frame_ms"] = stillMean;
        state.counters["ratio"] = stillMean > 0 ? loopMean / stillMean : 0;
        state.counters["goal"] = frameGoal;
        state.counters["frames_over_16ms"] = longFrames;
        state.counters["frames_over_16ms_goal"] = 0;
        state.counters["first_frame_ms"] = frames.frames.empty() ? 0 : frames.frames.front().ms;
        state.counters["frames_over_16ms_in_entrance"] = longInEntrance;
        state.counters["longest_frame_ms"] = longest;
        state.counters["longest_frame_at_s"] = longestAt;
        state.counters["x11"] = QGuiApplication::platformName() == QLatin1String("xcb");
    }
}
BENCHMARK(BM_ChoiceStageBesideReducedMotion)->Unit(benchmark::kSecond)->Iterations(1);

void BM_MemoryWithTheCardAndAfterItClosed(benchmark::State& state) {
    application();
    for (auto _ : state) {
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral(":/qt/qml"));
        auto screen = makeWindow(engine, homeScreen);
        // The card's types loaded once, as the Home's first showing of it would have, then the
        // window without it.
        runFor(1.0);
        screen->setProperty("shows", false);
        runFor(1.0);
        const double without = bench::residentMB(getpid());
        screen->setProperty("shows", true);
        runFor(loopSeconds);
        const double shown = bench::residentMB(getpid());
        screen->setProperty("shows", false);
        runFor(2.0);
        const double closed = bench::residentMB(getpid());
        state.counters["without_mb"] = without;
        state.counters["shown_mb"] = shown;
        state.counters["shown_growth_mb"] = shown - without;
        state.counters["shown_goal_mb"] = shownGoalMB;
        state.counters["closed_growth_mb"] = closed - without;
        state.counters["closed_goal_mb"] = closedGoalMB;
    }
}
BENCHMARK(BM_MemoryWithTheCardAndAfterItClosed)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
