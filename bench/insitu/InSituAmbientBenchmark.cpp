// The reveal and the glow beside their limits in one run: a reveal tick over 30 marks with every
// listener on must take at most 3 times a bare pass of the same distance tests, and must write the
// levels only when they change (counted); a move of the glow's window keeping its size is one
// request and no drawing (counted through the recording layer); and 100 shows and hides of the
// glow keep the process's resident memory within 1 MB of its level after the first.

#include "Torvane/insitu/ambient/InSituGlow.h"
#include "Torvane/insitu/overlay/InSituReveal.h"
#include "bench/ResidentMemory.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <string>

using namespace torvane;
using namespace torvane::insitu;

namespace {

constexpr int markCount = 30;
constexpr double tickGoal = 3.0;
constexpr double memoryGoalMB = 1.0;

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

void BM_ARevealTickOverThirtyMarks(benchmark::State& state) {
    QTemporaryDir dir;
    identity::UserDefaults defaults(dir.filePath("d.ini"));
    AmbientMarks marks(defaults);
    marks.setIsOn(true);
    marks.setResting(0);
    marks.setListensAlways(false);
    marks.setListensProximity(true);
    marks.setListensDwell(true);
    marks.setListensActivity(true);
    InSituState st(marks);
    auto timers = std::make_shared<runtime::ManualTimerSource>();
    QPointF pointer(400, 300);
    InSituReveal::Dependencies d;
    d.timers = timers;
    d.pointer = [&] { return pointer; };
    InSituReveal reveal(st, marks, d);
    std::vector<InSituReveal::Mark> list;
    for (int i = 0; i < markCount; ++i) {
        list.push_back(
            {"s" + std::to_string(i), QRectF(100 + (i % 2) * 330, 100 + (i / 2) * 38, 140, 16)});
    }
    reveal.marks = [&] { return list; };
    for (int i = 0; i < 20; ++i) {
        reveal.heard(
            {platform::input::InputEventType::leftMouseUp, QPointF(120 + i * 7, 110 + i * 20), 0});
    }
    QSignalSpy writes(&st, &InSituState::levelsChanged);
    Seconds work{}, bare{};
    std::int64_t ticks = 0;
    double sink = 0;
    const double r = marks.radius();
    for (auto _ : state) {
        const auto t0 = Clock::now();
        reveal.step();
        const auto t1 = Clock::now();
        // The same distance tests bare: the pointer, then every click, to every mark.
        for (const auto& m : list) {
            double level = InSituReveal::distance(m.bounds, QRectF(pointer, QSizeF())) <= r;
            for (int i = 0; i < 20; ++i) {
                level += InSituReveal::distance(
                             m.bounds, QRectF(QPointF(120 + i * 7, 110 + i * 20), QSizeF())) <= r;
            }
            sink += level;
        }
        const auto t2 = Clock::now();
        work += t1 - t0;
        bare += t2 - t1;
        ++ticks;
    }
    benchmark::DoNotOptimize(sink);
    state.counters["marks"] = markCount;
    state.counters["tick_us"] = work.count() * 1e6 / double(ticks);
    state.counters["bare_us"] = bare.count() * 1e6 / double(ticks);
    state.counters["ratio"] = work.count() / bare.count();
    state.counters["goal"] = tickGoal;
    // The pointer stood still and the clock did not move: one write, at the first tick.
    state.counters["level_writes"] = double(writes.count());
    state.counters["writes_goal"] = 1;
}
BENCHMARK(BM_ARevealTickOverThirtyMarks)->Iterations(2000);

void BM_AGlowMoveIsOneRequestAndNoDrawing(benchmark::State& state) {
    platform::windows::SimulatedGlowWindow layer;
    layer.isComposited = true;
    layer.targets[7] = {QRect(100, 100, 800, 600), true, 0, 0};
    InSituGlow::Dependencies d;
    d.layer = &layer;
    d.timers = std::make_shared<runtime::ManualTimerSource>();
    InSituGlow glow(d);
    glow.show(7);
    const auto draws = layer.count("draw");
    const auto calls = layer.calls.size();
    std::int64_t moves = 0;
    for (auto _ : state) {
        layer.targets[7].frame.moveTo(100 + int(moves % 50), 100 + int(moves % 30));
        layer.post(platform::windows::GlowWindow::Event::move, 7);
        ++moves;
    }
    state.counters["moves"] = double(moves);
    state.counters["requests_per_move"] = double(layer.calls.size() - calls) / double(moves);
    state.counters["requests_goal"] = 1;
    state.counters["draws"] = double(layer.count("draw") - draws);
    state.counters["draws_goal"] = 0;
}
BENCHMARK(BM_AGlowMoveIsOneRequestAndNoDrawing)->Iterations(1000);

void BM_AGlowShownAndHiddenAHundredTimes(benchmark::State& state) {
    platform::windows::SimulatedGlowWindow layer;
    layer.isComposited = true;
    layer.targets[7] = {QRect(100, 100, 1200, 800), true, 0, 0};
    InSituGlow::Dependencies d;
    d.layer = &layer;
    d.timers = std::make_shared<runtime::ManualTimerSource>();
    InSituGlow glow(d);
    double first = 0, last = 0;
    for (auto _ : state) {
        glow.show(7);
        glow.hide();
        first = bench::ownResidentMB();
        for (int i = 0; i < 99; ++i) {
            glow.show(7);
            glow.hide();
        }
        last = bench::ownResidentMB();
    }
    state.counters["after_first_MB"] = first;
    state.counters["after_100_MB"] = last;
    state.counters["growth_MB"] = last - first;
    state.counters["growth_goal_MB"] = memoryGoalMB;
    state.counters["draws"] = layer.count("draw");
}
BENCHMARK(BM_AGlowShownAndHiddenAHundredTimes)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
