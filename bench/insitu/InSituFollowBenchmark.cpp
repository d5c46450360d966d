// Keeping marks on their words, each figure beside its bare baseline in one run, on the simulated
// desktop: an idle frame with 30 marks (bus and overlay calls counted, goal 0), a full frame with
// all 30 moving beside a bare copy of the readings (goal 3×), a reader pass over 30 anchors
// beside 30 bare range reads on the same connection (goal 1.3×), locating a quote in a window of
// 12,000 elements beside the bare leaf walk (goal 1.5×) and the search alone beside a bare
// lower-casing copy of the flat text (goal 5×), and the process's resident memory after 10,000
// frames of 30 marks beside its level after the first 100 (goal within 1 MB).

#include "Torvane/insitu/reading/InSituLocator.h"
#include "bench/ResidentMemory.h"
#include "tests/Torvane/insitu/follow/InSituFollowerHarness.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <chrono>
#include <unistd.h>

using namespace torvane;
using namespace torvane::insitu;
using namespace torvane::insitu::simulated;

namespace {

constexpr int markCount = 30;
using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

std::string idOf(int i) {
    return "m" + std::to_string(i);
}

// 30 marks followed over the harness's text, sampled once.
struct Followed {
    Followed() {
        h.begin();
        for (int i = 0; i < markCount; ++i) {
            h.place(idOf(i), QRectF(140, 100 + 4 * (i % 10), 48, 16));
        }
        h.step();
        h.wait(1);
        // The first idle frames run a cover check; the ones after are the idle frames measured.
        h.step();
        h.step();
    }
    FollowerHarness h;
};

void BM_IdleFrameWithThirtyMarks(benchmark::State& state) {
    Followed f;
    f.h.marks.calls = 0;
    f.h.sim.accessibility.resetCallCounts();
    std::int64_t frames = 0;
    for (auto _ : state) {
        // Inside half a second of idle frames: no cover check falls due.
        f.h.timers->seconds += 0.001;
        f.h.follower->frame();
        ++frames;
        if (frames % 400 == 0) {
            f.h.follower->updateCovered();
            f.h.marks.calls = 0;
        }
    }
    state.counters["overlay_calls"] = f.h.marks.calls;
    state.counters["bus_calls"] = f.h.sim.accessibility.calls().total();
    state.counters["calls_goal"] = 0;
}
BENCHMARK(BM_IdleFrameWithThirtyMarks)->Iterations(399);

void BM_FullFrameBesideACopyOfTheReadings(benchmark::State& state) {
    Followed f;
    // The overlay keeps no batch of moves: neither do the counting marks here.
    f.h.marks.keepMoves = false;
    Seconds work{}, bare{};
    std::int64_t n = 0;
    for (auto _ : state) {
        const double y = n % 2 == 0 ? 3 : -3;
        for (int i = 0; i < markCount; ++i) {
            f.h.wordsAt(idOf(i), 140, 100 + 4 * (i % 10) + y);
        }
        f.h.timers->seconds += 1.0 / 60;
        f.h.marks.moved.clear();
        // The reader's thread publishes them; the frame takes them as it takes the reader's.
        f.h.publish();
        const auto t0 = Clock::now();
        f.h.follower->frame();
        const auto t1 = Clock::now();
        auto copy = f.h.readings;
        benchmark::DoNotOptimize(copy);
        const auto t2 = Clock::now();
        work += t1 - t0;
        bare += t2 - t1;
        ++n;
    }
    state.counters["frame_us"] = work.count() * 1e6 / double(n);
    state.counters["copy_us"] = bare.count() * 1e6 / double(n);
    state.counters["ratio"] = work.count() / bare.count();
    state.counters["goal"] = 3;
}
BENCHMARK(BM_FullFrameBesideACopyOfTheReadings)->Iterations(2000);

void BM_ReaderPassBesideBareRangeReads(benchmark::State& state) {
    FollowerHarness h;
    h.sim.accessibility.setReadLogging(false);
    InSituReader::Shared shared;
    {
        std::lock_guard guard(shared.lock);
        for (int i = 0; i < markCount; ++i) {
            shared.anchors.emplace(idOf(i), h.anchor());
        }
        ++shared.version;
    }
    InSituReaderPasses passes(shared, &h.sim.accessibility, 60);
    const auto text = h.sim.element("text");
    passes.pass(1);
    Seconds work{}, bare{};
    double t = 1;
    std::int64_t n = 0;
    for (auto _ : state) {
        t += 1.0 / 60;
        const auto t0 = Clock::now();
        passes.pass(t);
        const auto t1 = Clock::now();
        for (int i = 0; i < markCount; ++i) {
            benchmark::DoNotOptimize(h.sim.accessibility.copyParameterizedAttributeValue(
                text, "AXBoundsForRange", platform::ax::Range{5, 6}));
        }
        const auto t2 = Clock::now();
        work += t1 - t0;
        bare += t2 - t1;
        ++n;
    }
    state.counters["pass_us"] = work.count() * 1e6 / double(n);
    state.counters["bare_us"] = bare.count() * 1e6 / double(n);
    state.counters["ratio"] = work.count() / bare.count();
    state.counters["goal"] = 1.3;
}
BENCHMARK(BM_ReaderPassBesideBareRangeReads)->Iterations(300);

// A window of 12,000 elements: rows of static texts, the quote in one of them near the end.
json::object bigWindow() {
    std::vector<json::object> rows;
    for (int r = 0; r < 1199; ++r) {
        std::vector<json::object> cells;
        for (int c = 0; c < 9; ++c) {
            const auto text = r == 1100 && c == 4 ? std::string("the quoted words stand here")
                                                  : "cell " + std::to_string(r) + " of " +
                                                        std::to_string(c) + " in the table";
            cells.push_back(node("AXStaticText", {10.0 + c * 80, 10.0 + (r % 30) * 18, 78, 16},
                                 {{"value", text}}));
        }
        rows.push_back(withChildren(node("AXRow", {0, 10.0 + (r % 30) * 18, 800, 16}), cells));
    }
    return withChildren(node("AXWindow", {0, 0, 800, 600}, {{"id", "window"}}), rows);
}

void BM_LocateBesideTheBareLeafWalk(benchmark::State& state) {
    SimulatedInSitu sim;
    sim.accessibility.setReadLogging(false);
    sim.loadWindow(bigWindow());
    const auto window = sim.element("window");
    Seconds work{}, bare{}, search{}, lower{};
    std::int64_t n = 0;
    std::size_t found = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const auto places = InSituLocator::search({{"quoted words", std::nullopt}}, window);
        const auto t1 = Clock::now();
        const auto reading = InSituLocator::read(window, platform::ax::Rect{0, 0, 800, 600});
        const auto t2 = Clock::now();
        const auto needle = InSituLocator::flatten(QStringLiteral("quoted words")).text;
        benchmark::DoNotOptimize(reading.flat.indexOf(needle));
        const auto t3 = Clock::now();
        auto copy = reading.flat.toLower();
        benchmark::DoNotOptimize(copy);
        const auto t4 = Clock::now();
        found += places.size();
        work += t1 - t0;
        bare += t2 - t1;
        search += t3 - t2;
        lower += t4 - t3;
        ++n;
    }
    if (found != std::size_t(n)) {
        state.SkipWithError("the quote was not found");
        return;
    }
    state.counters["locate_ms"] = work.count() * 1e3 / double(n);
    state.counters["walk_ms"] = bare.count() * 1e3 / double(n);
    state.counters["ratio"] = work.count() / bare.count();
    state.counters["goal"] = 1.5;
    state.counters["search_us"] = search.count() * 1e6 / double(n);
    state.counters["lower_us"] = lower.count() * 1e6 / double(n);
    state.counters["search_ratio"] = search.count() / lower.count();
    state.counters["search_goal"] = 5;
}
BENCHMARK(BM_LocateBesideTheBareLeafWalk)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_MemoryOfThirtyMarksFollowedForTenThousandFrames(benchmark::State& state) {
    for (auto _ : state) {
        Followed f;
        double after100 = 0;
        for (int frame = 0; frame < 10000; ++frame) {
            const double y = frame % 2 == 0 ? 3 : -3;
            for (int i = 0; i < markCount; ++i) {
                f.h.wordsAt(idOf(i), 140, 100 + 4 * (i % 10) + y);
            }
            f.h.step();
            // The counting marks keep every move; the overlay keeps none.
            f.h.marks.moved.clear();
            if (frame == 99) {
                after100 = bench::residentMB(getpid());
            }
        }
        const double at = bench::residentMB(getpid());
        state.counters["after_100_MB"] = after100;
        state.counters["after_10000_MB"] = at;
        state.counters["growth_MB"] = at - after100;
        state.counters["growth_goal_MB"] = 1;
    }
}
BENCHMARK(BM_MemoryOfThirtyMarksFollowedForTenThousandFrames)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("TORVANE_DESKTOP", "simulated");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
