// The walkthrough's marks at the scale of a busy interface: 500 marks in one window, 100 of them
// moved in one turn of the event loop, then `screenFrame` of a target, beside its floor in the
// same run, one lookup in a bare hash of the same keys plus the same mapping of a rectangle to
// the screen (goal: within 2 times). Memory: 500 marks registered and destroyed 100 times leave
// the process within 0.5 MB of its first level, and the registry as it was.

#include "Torvane/onboarding/anchors/FirstSuggestionAnchor.h"
#include "bench/ResidentMemory.h"

#include <QGuiApplication>
#include <QHash>
#include <QQuickWindow>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace torvane::onboarding::anchors;

namespace {

constexpr double lookupGoal = 2.0;
constexpr double memoryGoalMB = 0.5;
constexpr int marks = 500;

QGuiApplication& application() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    static int argc = 1;
    static char name[] = "walkthrough-anchors-bench";
    static char* argv[] = {name, nullptr};
    static auto* app = new QGuiApplication(argc, argv);
    return *app;
}

// 500 marks of dock rows in one shown window, each in a holder of its own.
struct Marks {
    Marks() {
        window.setGeometry(100, 100, 800, 600);
        window.show();
        for (int i = 0; i < marks; ++i) {
            auto* holder = new QQuickItem(window.contentItem());
            holder->setPosition({double(i % 20) * 30, double(i / 20) * 20});
            holder->setSize({28, 18});
            auto* a = new FirstSuggestionAnchor(holder);
            a->setTarget(FirstSuggestionTarget::dockRow("row-" + std::to_string(i)));
            holders.push_back(holder);
        }
        QCoreApplication::processEvents();
    }
    QQuickWindow window;
    std::vector<QQuickItem*> holders;
};

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

void BM_ScreenFrameAmong500Marks(benchmark::State& state) {
    application();
    Marks m;
    // 100 moves in one turn.
    for (int i = 0; i < 100; ++i) {
        m.holders[static_cast<std::size_t>(i)]->setX(m.holders[static_cast<std::size_t>(i)]->x() +
                                                     1);
    }
    const auto target = FirstSuggestionTarget::dockRow("row-250");
    // The floor: the same keys in a bare hash, and the same mapping of the found rectangle.
    QHash<FirstSuggestionTarget, QQuickItem*> bare;
    for (int i = 0; i < marks; ++i) {
        bare.insert(FirstSuggestionTarget::dockRow("row-" + std::to_string(i)),
                    m.holders[static_cast<std::size_t>(i)]);
    }
    constexpr int perPass = 1000;
    Seconds work{}, floor{};
    double sum = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int i = 0; i < perPass; ++i) {
            sum += FirstSuggestionAnchor::screenFrame(target)->x();
            benchmark::ClobberMemory();
        }
        const auto t1 = Clock::now();
        for (int i = 0; i < perPass; ++i) {
            const auto* item = bare.value(target);
            const auto rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            sum += QRectF(m.window.mapToGlobal(rect.topLeft()), rect.size()).x();
            benchmark::ClobberMemory();
        }
        const auto t2 = Clock::now();
        work += t1 - t0;
        floor += t2 - t1;
        benchmark::DoNotOptimize(sum);
    }
    const double calls = double(state.iterations()) * perPass;
    state.counters["frame_ns"] = work.count() * 1e9 / calls;
    state.counters["bare_ns"] = floor.count() * 1e9 / calls;
    state.counters["ratio"] = work.count() / floor.count();
    state.counters["goal"] = lookupGoal;
}
BENCHMARK(BM_ScreenFrameAmong500Marks)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_RegistryMemoryOver100Rounds(benchmark::State& state) {
    application();
    auto& registry = FirstSuggestionAnchors::shared();
    const auto entries = registry.entryCount();
    { Marks warm; } // the first level includes one round's allocations
    QCoreApplication::processEvents();
    const double first = torvane::bench::ownResidentMB();
    double last = first;
    for (auto _ : state) {
        for (int round = 0; round < 100; ++round) {
            Marks m;
        }
        QCoreApplication::processEvents();
        last = torvane::bench::ownResidentMB();
    }
    state.counters["first_MB"] = first;
    state.counters["last_MB"] = last;
    state.counters["growth_MB"] = last - first;
    state.counters["goal_MB"] = memoryGoalMB;
    state.counters["entries_left"] = double(registry.entryCount() - entries);
}
BENCHMARK(BM_RegistryMemoryOver100Rounds)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
