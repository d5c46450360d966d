// The hand-off watcher beside its limits in one run: a pointer tick of a shown button must take at
// most 2 times a bare pointer read and pill test, make no read of another app and write the
// window's input transparency only when it changes (both counted); between offers no timer is
// due (counted); and 100 offers shown and withdrawn keep the process's resident memory within
// 1 MB of its level after the first.

#include "Torvane/insitu/handoff/InSituHandOffWatcher.h"
#include "bench/ResidentMemory.h"
#include "platform/windows/DisplayScreens.h"

#include <QGuiApplication>
#include <QLineF>
#include <benchmark/benchmark.h>
#include <chrono>

using namespace torvane;
using namespace torvane::insitu;

namespace {

constexpr double tickGoal = 2.0;
constexpr double memoryGoalMB = 1.0;

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

struct CountingSurface final : InSituHandOffSurface {
    bool ignores = true;
    int transparencyWrites = 0;
    void show(QPointF, int) override {}
    void hide() override {}
    bool ignoresMouse() const override { return ignores; }
    void setIgnoresMouse(bool i) override {
        ++transparencyWrites;
        ignores = i;
    }
    void setTakesKeys(bool) override {}
    bool holdsKeys() const override { return false; }
    void giveKeysBack() override {}
};

struct Rig {
    std::shared_ptr<runtime::ManualTimerSource> timers =
        std::make_shared<runtime::ManualTimerSource>();
    platform::windows::SimulatedDisplayScreens screens{
        {platform::windows::DisplayScreen{{0, 0, 1440, 900}, {0, 0, 1440, 900}, 1, "a", "A"}}};
    QPointF pointer{600, 600};
    int reads = 0;
    CountingSurface* surface = nullptr;
    std::unique_ptr<InSituHandOffWatcher> watcher;

    Rig() {
        InSituHandOffWatcher::Dependencies d;
        d.timers = timers;
        d.pointer = [this] { return std::optional(pointer); };
        d.read = [this](std::int32_t, InSituSelectionReader::Options,
                        const std::function<void(InSituSelectionReader::Read)>& done) {
            ++reads;
            done(InSituSelectionReader::Nothing{});
        };
        d.screens = &screens;
        d.makeSurface = [this](InSituHandOffState&, overlays::CardCollapse&) {
            auto s = std::make_unique<CountingSurface>();
            surface = s.get();
            return s;
        };
        watcher = std::make_unique<InSituHandOffWatcher>(std::move(d));
    }
    static InSituSelection selection() {
        InSituSelection s;
        s.pid = 700;
        s.text = "selected words";
        return s;
    }
};

void BM_APointerTickOfAShownButton(benchmark::State& state) {
    Rig rig;
    rig.watcher->offer(Rig::selection(), {300, 300}, 3);
    rig.timers->advance(InSituHandOffWatcher::appearsAfter);
    const auto writes = rig.surface->transparencyWrites;
    Seconds work{}, bare{};
    std::int64_t ticks = 0;
    double sink = 0;
    for (auto _ : state) {
        // The pointer wanders near the button but never onto it.
        rig.pointer = QPointF(360 + double(ticks % 40), 340 + double(ticks % 7));
        const auto t0 = Clock::now();
        rig.watcher->hovered();
        const auto t1 = Clock::now();
        // Bare: the same pointer read, the pill's rectangle and the face's distance.
        const auto view = rig.watcher->button();
        const QRectF pill = rig.watcher->view().pill(view);
        const QPointF q = rig.pointer;
        sink += double(pill.contains(q)) + QLineF(view, q).length();
        const auto t2 = Clock::now();
        work += t1 - t0;
        bare += t2 - t1;
        ++ticks;
    }
    benchmark::DoNotOptimize(sink);
    state.counters["tick_us"] = work.count() * 1e6 / double(ticks);
    state.counters["bare_us"] = bare.count() * 1e6 / double(ticks);
    state.counters["ratio"] = work.count() / bare.count();
    state.counters["goal"] = tickGoal;
    state.counters["reads"] = rig.reads;
    state.counters["reads_goal"] = 0;
    state.counters["transparency_writes"] = rig.surface->transparencyWrites - writes;
    state.counters["writes_goal"] = 0;
}
BENCHMARK(BM_APointerTickOfAShownButton)->Iterations(20000);

void BM_NoTimerBetweenOffers(benchmark::State& state) {
    Rig rig;
    double due = 0;
    for (auto _ : state) {
        rig.watcher->offer(Rig::selection(), {300, 300}, 3);
        rig.timers->advance(InSituHandOffWatcher::appearsAfter);
        rig.watcher->withdraw();
        // The button's hiding runs out, then nothing may be due.
        rig.timers->advance(InSituHandOffWatcher::hidesAfter);
        due += rig.timers->untilNext().has_value() ? 1 : 0;
    }
    state.counters["due_between_offers"] = due;
    state.counters["due_goal"] = 0;
}
BENCHMARK(BM_NoTimerBetweenOffers)->Iterations(100);

void BM_AHundredOffersShownAndWithdrawn(benchmark::State& state) {
    Rig rig;
    double first = 0, last = 0;
    const auto once = [&rig] {
        rig.watcher->offer(Rig::selection(), {300, 300}, 3);
        rig.timers->advance(InSituHandOffWatcher::appearsAfter);
        rig.watcher->withdraw();
        rig.timers->advance(InSituHandOffWatcher::hidesAfter);
    };
    for (auto _ : state) {
        once();
        first = bench::ownResidentMB();
        for (int i = 0; i < 99; ++i) {
            once();
        }
        last = bench::ownResidentMB();
    }
    state.counters["after_first_MB"] = first;
    state.counters["after_100_MB"] = last;
    state.counters["growth_MB"] = last - first;
    state.counters["growth_goal_MB"] = memoryGoalMB;
}
BENCHMARK(BM_AHundredOffersShownAndWithdrawn)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
