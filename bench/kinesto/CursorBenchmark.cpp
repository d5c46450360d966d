// The agent cursor's two hot paths: planning one move (every candidate built, measured and
// scored, and weighed against the target window) must take under 1 ms, and one frame of the
// move animation (springs, path sample, placing the window and drawing the face) under
// 0.5 ms, so that 60 frames a second leave the main thread nearly idle. Each line shows its
// goal ("goal_us") beside the measured time.

#include "KinestoKit/cursor/CursorMotionSprings.h"
#include "KinestoKit/cursor/HeadingDrivenCursorMotionModel.h"
#include "KinestoKit/cursor/SoftwareCursorOverlay.h"
#include "platform/cursor/SimulatedCursorDesktop.h"
#include "platform/windows/SimulatedDesktop.h"

#include <QGuiApplication>
#include <QPainter>
#include <benchmark/benchmark.h>

using namespace kinesto;
using torvane::platform::cursor::SimulatedCursorDesktop;
using torvane::platform::windows::SimulatedDesktop;
using torvane::platform::windows::WindowInfo;

namespace {

constexpr double planningGoal = 0.001;
constexpr double frameGoal = 0.0005;

void goal(benchmark::State& state, double seconds) {
    state.counters["goal_us"] = seconds * 1e6;
}

// A screen with a dozen windows, the target among them.
struct Desk {
    SimulatedCursorDesktop desktop;
    SimulatedDesktop windows;
    VisualCursorSupport support;
    SoftwareCursorOverlay overlay{desktop, support,
                                  [](const std::string&) { return std::optional<std::string>(); }};
    Desk() {
        std::vector<WindowInfo> list;
        for (std::uint32_t i = 0; i < 12; ++i) {
            WindowInfo w;
            w.number = 100 + i;
            w.layer = 0;
            w.bounds = torvane::platform::ax::Rect{40.0 * i, 30.0 * i, 700, 500};
            list.push_back(w);
        }
        windows.setWindows(list);
        overlay.setWindowServer(&windows);
        overlay.prepareWindowIfNeeded();
    }
};

void planMoveModelOnly(benchmark::State& state) {
    const CursorRect bounds{0, 25, 1440, 875};
    for (auto _ : state) {
        auto candidates = HeadingDrivenCursorMotionModel::makeCandidates(
            {200, 700}, {1100, 240}, bounds, {-0.7, -0.7}, {-0.7, -0.7});
        auto best = HeadingDrivenCursorMotionModel::chooseBestCandidate(candidates);
        benchmark::DoNotOptimize(best);
    }
    goal(state, planningGoal);
}

void planMoveAgainstTargetWindow(benchmark::State& state) {
    Desk desk;
    const CursorTargetWindow target{106, 0};
    for (auto _ : state) {
        auto best = desk.overlay.bestMotionCandidate({300, 600}, {800, 350}, target);
        benchmark::DoNotOptimize(best);
    }
    goal(state, planningGoal);
}

void planMoveReferenceModel(benchmark::State& state) {
    const CursorRect bounds{0, 25, 1440, 875};
    for (auto _ : state) {
        auto candidates =
            OfficialCursorMotionModel::makeCandidates({200, 700}, {1100, 240}, bounds);
        auto best = OfficialCursorMotionModel::chooseBestCandidate(candidates);
        benchmark::DoNotOptimize(best);
    }
    goal(state, planningGoal);
}

// One frame of a move: the progress spring to the frame's time, the path point, the visual
// springs, the window placed, and the face drawn at the display's scale (the argument, in
// hundredths).
void animationFrame(benchmark::State& state) {
    Desk desk;
    const double scale = double(state.range(0)) / 100;
    const auto path = desk.overlay.bestMotionCandidate({300, 600}, {800, 350}, std::nullopt).path;
    const auto spring = CursorMotionSpringConfiguration::official();
    QImage surface(int(126 * scale), int(126 * scale), QImage::Format_ARGB32_Premultiplied);
    surface.setDevicePixelRatio(scale);
    CursorMotionProgress progress{0, {}};
    double springTime = 0;
    for (auto _ : state) {
        springTime += 1.0 / 120;
        if (springTime > 1.4) {
            springTime = 0;
            progress = {0, {}};
        }
        desk.desktop.advance(1.0 / 120);
        progress = CursorMotionProgressAnimator::advance(progress.progress, 1, progress.state,
                                                         spring, springTime);
        auto render = desk.overlay.advanceVisualDynamics(path.point(progress.progress), 0,
                                                         desk.desktop.now());
        desk.overlay.placeCursor(render, 0);
        surface.fill(Qt::transparent);
        QPainter painter(&surface);
        SoftwareCursorGlyphRenderer::draw(painter, *desk.overlay.view());
        painter.end();
        benchmark::DoNotOptimize(surface.constBits());
    }
    goal(state, frameGoal);
}

} // namespace

BENCHMARK(planMoveModelOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(planMoveAgainstTargetWindow)->Unit(benchmark::kMicrosecond);
BENCHMARK(planMoveReferenceModel)->Unit(benchmark::kMicrosecond);
BENCHMARK(animationFrame)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
