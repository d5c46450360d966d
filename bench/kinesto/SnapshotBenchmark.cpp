// Building a snapshot of a large window, and diffing two snapshots of it that differ in ten
// elements: the diff walks only the changed subtrees, so it must cost far less than
// printing the whole outline.

#include "KinestoKit/snapshot/SnapshotBuilder.h"
#include "KinestoKit/snapshot/SnapshotDiffEmitter.h"
#include "bench/kinesto/WindowFixtures.h"
#include "platform/accessibility/SimulatedAccessibility.h"
#include "platform/windows/SimulatedDesktop.h"

#include <benchmark/benchmark.h>
#include <boost/json.hpp>

using namespace kinesto;
using torvane::platform::ManualClock;
using torvane::platform::ax::SimulatedAccessibility;
using torvane::platform::windows::SimulatedDesktop;
namespace json = boost::json;

namespace {

struct BigApp {
    ManualClock clock;
    SimulatedAccessibility ax{clock};
    SimulatedDesktop desktop;
    SnapshotServices services;
    RunningAppDescriptor app{"Bench", "com.example.bench", 501, {}};

    explicit BigApp(bool withImage = true) {
        auto fixture = kinesto::bench::windowWithElements(1200);
        fixture.at("apps").at(0).at("windows").at(0).as_object()["windowNumber"] = 7;
        ax.load(fixture);
        ax.setReadLogging(false);
        desktop.load(json::parse(withImage ? R"({"windows": [{"number": 7, "pid": 501, "layer": 0,
            "bounds": [0, 0, 1600, 1200], "image": {"width": 1600, "height": 1200}}]})"
                                           : R"({"windows": [{"number": 7, "pid": 501, "layer": 0,
            "bounds": [0, 0, 1600, 1200], "async": "none"}]})"));
        desktop.setAsyncDeliveryInline(true);
        services.accessibility = &ax;
        services.windows = &desktop;
        services.apps = &desktop;
        services.wait.clock = &clock;
        services.wait.slice = [this](Signal&, double s) { clock.advance(s); };
        services.fixtureDirectory = "/nonexistent";
    }
    AppSnapshot build(const AppSnapshot* previous = nullptr) {
        return SnapshotBuilder::build(
            app, services, SnapshotTextLimit::defaults(), AccessibilityTreeLimits::defaults(),
            SnapshotRecoveryPolicy::readOnly, previous, previous ? previous->tree->nextID : 0);
    }
    // Retitles ten buttons spread over the window.
    void changeTenButtons() {
        for (int k = 0; k < 10; ++k) {
            auto id = "e" + std::to_string(2 + 8 * (k * 14));
            ax.applyChange(json::object{{"op", "set"},
                                        {"element", id},
                                        {"attribute", "AXTitle"},
                                        {"value", "Renamed " + std::to_string(k)}});
        }
    }
};

void buildSnapshot(benchmark::State& state) {
    BigApp big(state.range(0) != 0);
    std::size_t lines = 0;
    for (auto _ : state) {
        auto s = big.build();
        lines = s.treeLines.size();
        benchmark::DoNotOptimize(s.screenshotPNGData);
    }
    state.counters["lines"] = double(lines);
}

struct DiffPair {
    BigApp big;
    AppSnapshot before;
    AppSnapshot after;
    DiffPair() {
        before = big.build();
        big.changeTenButtons();
        after = big.build(&before);
        before.screenshotPNGData.reset();
        after.screenshotPNGData.reset();
    }
};

void diffChangeList(benchmark::State& state) {
    DiffPair p;
    std::size_t changed = 0;
    for (auto _ : state) {
        auto lines = p.after.tree->changes(*p.before.tree);
        changed = lines.size();
        benchmark::DoNotOptimize(lines.data());
    }
    state.counters["change_lines"] = double(changed);
}

void diffRender(benchmark::State& state) {
    DiffPair p;
    std::size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SnapshotDiffEmitter emitter([] { return std::string("ID"); });
        emitter.render(p.before);
        state.ResumeTiming();
        auto text = emitter.render(p.after);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["text_bytes"] = double(bytes);
}

// For comparison: printing the full outline of the same snapshot.
void fullOutlineText(benchmark::State& state) {
    DiffPair p;
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto lines = p.after.tree->lines();
        auto text = p.after.renderedText(SnapshotTextStyle::fullState, lines);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["text_bytes"] = double(bytes);
}

} // namespace

// Argument 1: with a 1600 x 1200 window image to encode; 0: the accessibility part alone.
BENCHMARK(buildSnapshot)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(diffChangeList)->Unit(benchmark::kMicrosecond);
BENCHMARK(diffRender)->Unit(benchmark::kMicrosecond);
BENCHMARK(fullOutlineText)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
