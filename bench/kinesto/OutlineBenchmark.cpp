// How long one outline walk of a large window takes, and how many platform calls it makes
// per element (the read cache should keep it at one batched request each).

#include "KinestoKit/snapshot/TreeRenderer.h"
#include "bench/kinesto/WindowFixtures.h"
#include "platform/accessibility/SimulatedAccessibility.h"

#include <benchmark/benchmark.h>

using namespace kinesto;
using torvane::platform::ManualClock;
using torvane::platform::ax::SimulatedAccessibility;

namespace {

void renderOutline(benchmark::State& state) {
    const int elements = int(state.range(0));
    ManualClock clock;
    SimulatedAccessibility sim(clock);
    sim.load(kinesto::bench::windowWithElements(elements));
    auto window = sim.element("win");
    RenderContext ctx;
    ctx.windowBounds = torvane::platform::ax::Rect{0, 0, 1600, 1200};
    ctx.treeLimits = AccessibilityTreeLimits{std::max(elements, 1200), 64};
    std::size_t lines = 0;
    sim.resetCallCounts();
    sim.setReadLogging(false);
    std::int64_t walks = 0;
    for (auto _ : state) {
        AXReadCache cache;
        TreeRenderer renderer(ctx, cache);
        renderer.render(window);
        lines = renderer.lines.size();
        benchmark::DoNotOptimize(renderer.lines.data());
        ++walks;
    }
    auto calls = sim.calls();
    double perWalk = double(walks) * double(elements);
    state.counters["lines"] = double(lines);
    state.counters["batched/element"] = double(calls.batched) / perWalk;
    state.counters["single/element"] = double(calls.single) / perWalk;
    state.counters["calls/element"] = double(calls.total()) / perWalk;
    state.SetItemsProcessed(walks * elements);
}

} // namespace

BENCHMARK(renderOutline)->Arg(1200)->Arg(4096)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
