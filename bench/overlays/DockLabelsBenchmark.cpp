// The dock's label column read again while nothing changed, as the rail does on every frame
// of its animation: `labelContentWidth` over four unchanged rows, beside its floor in the same
// run, one lookup of a label's width in a bare hash map keyed as the width cache keys it (goal:
// within 2 times the lookup).

#include "Torvane/overlays/dock/AmbientDockLayout.h"

#include <QGuiApplication>
#include <QHash>
#include <benchmark/benchmark.h>
#include <chrono>

using namespace torvane::overlays;

namespace {

constexpr double lookupGoal = 2.0;

QGuiApplication& application() {
    // Fonts need a GUI application; no window is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    static int argc = 1;
    static char name[] = "dock-labels-bench";
    static char* argv[] = {name, nullptr};
    static auto* app = new QGuiApplication(argc, argv);
    return *app;
}

struct Row {
    std::string title;
};

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

void BM_LabelContentWidthUnchanged(benchmark::State& state) {
    application();
    const std::vector<Row> rows{
        {"Plan the Lisbon trip"}, {"Expense report"}, {"Reply to Dana"}, {"Weekly notes"}};
    const auto title = [](const Row& r) -> const std::string& { return r.title; };
    AmbientDockLabels labels;
    const double measured = labels.labelContentWidth(rows, title, 13);

    // The floor: the width cache as a bare map, asked for one label by its key.
    QHash<QString, double> widths;
    for (const auto& r : rows) {
        widths.insert(QString::fromStdString(r.title) + QStringLiteral("\n13"), 90);
    }
    const QString key = QStringLiteral("Expense report\n13");

    constexpr int perPass = 1000;
    Seconds work{}, bare{};
    double width = 0, found = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int i = 0; i < perPass; ++i) {
            width += labels.labelContentWidth(rows, title, 13);
            benchmark::ClobberMemory();
        }
        const auto t1 = Clock::now();
        for (int i = 0; i < perPass; ++i) {
            found += widths.value(key);
            benchmark::ClobberMemory();
        }
        const auto t2 = Clock::now();
        work += t1 - t0;
        bare += t2 - t1;
        benchmark::DoNotOptimize(width + found);
    }
    const double calls = double(state.iterations()) * perPass;
    state.counters["width_ns"] = work.count() * 1e9 / calls;
    state.counters["lookup_ns"] = bare.count() * 1e9 / calls;
    state.counters["ratio"] = work.count() / bare.count();
    state.counters["goal"] = lookupGoal;
    state.counters["width"] = measured;
}
BENCHMARK(BM_LabelContentWidthUnchanged)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
