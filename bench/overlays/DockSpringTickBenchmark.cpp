// One tick of the dock rail's spring as it springs into the corner it was thrown toward (the
// spring stepped, the rail's windows laid out at the new origin), beside bare moves of the rail's
// own window through the same frames in the same run (goal: within 2 times the bare moves). Run
// on the test desktop for the X11 figures (scripts/test-desktop.sh build/bench/
// dock_spring_tick_bench); offscreen the moves are the toolkit's own.

#include "Torvane/overlays/dock/AmbientDockCorners.h"
#include "Torvane/overlays/dock/AmbientDockOverlay.h"
#include "Torvane/overlays/dock/AmbientDockPanel.h"
#include "bench/overlays/DockBenchHome.h"
#include "bench/overlays/SettleDisplay.h"
#include "platform/windows/OverlayWindows.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <vector>
#include <xcb/xcb.h>

using namespace torvane;
using namespace torvane::overlays;

namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;
using Phase = OverlayPanelDragPhase;

constexpr double goal = 2.0;

using bench::settle;

QGuiApplication& application() {
    static int argc = 1;
    static char name[] = "dock-spring-tick-bench";
    static char* argv[] = {name, nullptr};
    // The app's views draw with Qt Quick's software renderer, without OpenGL.
    qputenv("QT_XCB_GL_INTEGRATION", "none");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    static auto* app = new QGuiApplication(argc, argv);
    return *app;
}

// The Home's dock with its real rail and card windows (without views), its corner placement on
// the benchmark's own timers.
struct Dock : bench::DockBenchHome {
    Dock()
        : DockBenchHome(QStringLiteral("torvane-dock-spring-bench.ini"),
                        {{0, 0, 1440, 875}, {0, 0, 1440, 875}, 7, "A", "A"}) {
        AmbientDockOverlay::Dependencies show;
        show.displays = &screens;
        show.placementDefaults = &defaults;
        show.timers = springTimers;
        overlay = std::make_unique<AmbientDockOverlay>(*model, std::move(show));
        QCoreApplication::processEvents();
    }
    ~Dock() {
        overlay.reset();
        model.reset();
    }

    std::shared_ptr<runtime::ManualTimerSource> springTimers =
        std::make_shared<runtime::ManualTimerSource>();
    std::unique_ptr<AmbientDockOverlay> overlay;
};

void BM_SpringTickBesideABareMove(benchmark::State& state) {
    application();
    Dock d;
    auto* corners = d.overlay->corners();
    auto& rail = d.overlay->panel().railWindow();
    if (!corners || !rail.isShown()) {
        state.SkipWithError("the dock's rail is not shown");
        return;
    }
    Seconds work{}, floor{};
    std::int64_t ticks = 0;
    bool left = true;
    for (auto _ : state) {
        // A throw across the screen, untimed: pressed on the rail, dragged fast toward the other
        // bottom corner and let go.
        const auto start = rail.frame();
        const QPointF grip = start.center();
        const double dx = left ? -60 : 60;
        double t = Seconds(d.springTimers->now()).count();
        corners->drag(Phase::began, grip, t);
        for (int i = 1; i <= 10; ++i) {
            d.springTimers->advance(std::chrono::milliseconds(10));
            corners->drag(Phase::moved, grip + QPointF(dx * i, 0), t + 0.01 * i);
        }
        corners->drag(Phase::ended, grip + QPointF(dx * 10, 0), t + 0.1);
        left = !left;
        settle();

        // The spring's ticks until it rests, each frame the rail took recorded.
        std::vector<QRectF> frames;
        const auto t0 = Clock::now();
        while (corners->isSettling()) {
            d.springTimers->advance(AmbientDockCorners::tickInterval);
            frames.push_back(rail.frame());
        }
        work += Clock::now() - t0;
        ticks += std::int64_t(frames.size());
        settle();

        // The bare moves: the rail's own window through the same frames, and back to rest.
        const auto rest = rail.frame();
        const auto t1 = Clock::now();
        for (const auto& f : frames) {
            rail.setFrame(f);
        }
        floor += Clock::now() - t1;
        rail.setFrame(rest);
        // The guides' linger and the windows' own events are taken between passes.
        d.springTimers->advance(std::chrono::milliseconds(250));
        settle();
    }
    state.counters["ticks_per_flight"] = double(ticks) / double(state.iterations());
    state.counters["tick_us"] = work.count() * 1e6 / double(ticks);
    state.counters["bare_move_us"] = floor.count() * 1e6 / double(ticks);
    state.counters["ratio"] = work.count() / floor.count();
    state.counters["goal"] = goal;
    state.counters["x11"] = QGuiApplication::platformName() == QLatin1String("xcb");
}
BENCHMARK(BM_SpringTickBesideABareMove)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
