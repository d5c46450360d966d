// One tick of the dock hop's flight (the landing asked every second tick, the dot's window moved
// along the path and faded; the timer's own cost is the platform's), beside a bare move of a window
// of the same kind to the same origins in the same run (goal: within 2 times the bare moves), with
// the paths computed per flight counted (goal: one, as the landing stays put). Run on the test
// desktop for the X11 figures (scripts/test-desktop.sh build/bench/ dock_hop_bench); offscreen the
// moves are the toolkit's own.

#include "Torvane/overlays/dock/DockHop.h"
#include "Torvane/runtime/TimerSource.h"
#include "bench/overlays/SettleDisplay.h"
#include "platform/cursor/QtCursorDesktop.h"

#include <QGuiApplication>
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

constexpr double goal = 2.0;

// A clock the benchmark sets; its timers never fire, so each tick is the hop's own work, called
// as the timer would.
class SetClock final : public runtime::TimerSource {
public:
    TimerId start(Duration, std::function<void()>) override { return ++next_; }
    void cancel(TimerId) override {}
    Duration clock() const override { return now; }
    Duration now{std::chrono::seconds(1000)};

private:
    TimerId next_ = 0;
};

using bench::settle;

QGuiApplication& application() {
    static int argc = 1;
    static char name[] = "dock-hop-bench";
    static char* argv[] = {name, nullptr};
    static auto* app = new QGuiApplication(argc, argv);
    return *app;
}

void BM_HopTickBesideABareMove(benchmark::State& state) {
    application();
    platform::cursor::QtCursorDesktop desktop;
    auto timers = std::make_shared<SetClock>();
    DockHop hop({&desktop, timers});
    const QPointF from(300, 700), to(1380, 240);
    hop.dockLanding = [to](const std::string&) { return DockHop::Landing{to, 0.65}; };
    hop.isDockShown = [] { return true; };

    // The ticks of one flight, short of the one that ends it.
    const int ticks = int(DockHop::hopDuration / DockHop::moveInterval) - 1;
    std::vector<QPointF> origins;
    for (int i = 1; i <= ticks; ++i) {
        const double t = double(i) * std::chrono::duration<double>(DockHop::moveInterval).count() /
                         DockHop::hopDuration.count();
        origins.push_back(DockHop::point(from, to, t) -
                          QPointF(DockHop::viewSize / 2, DockHop::viewSize / 2));
    }

    Seconds work{}, floor{};
    std::int64_t passes = 0;
    int aimsPerFlight = 0;
    // The bare moves: the dot's own window, held where it showed before its flight, moved through
    // the same origins and back.
    const auto plain = [&] {
        auto* window = hop.dotPanel();
        const auto t0 = Clock::now();
        for (const auto& o : origins) {
            window->setOrigin(o.x(), o.y());
        }
        floor += Clock::now() - t0;
        window->setOrigin(from.x() - DockHop::viewSize / 2, from.y() - DockHop::viewSize / 2);
    };
    const auto flight = [&] {
        const auto t0 = Clock::now();
        for (int i = 0; i < ticks; ++i) {
            timers->now += DockHop::moveInterval;
            hop.tick();
        }
        work += Clock::now() - t0;
    };
    for (auto _ : state) {
        const int aims = hop.aimCount();
        hop.begin("bench", std::string("chat"), true);
        hop.hop("bench", "chat");
        hop.show("bench", from, false);
        settle();
        plain();
        settle();
        hop.depart("bench");
        flight();
        // The landing tick, untimed, ends the flight.
        timers->now += std::chrono::milliseconds(20);
        hop.tick();
        aimsPerFlight = hop.aimCount() - aims;
        ++passes;
        // The server's replies and the windows' own events are taken between passes.
        QCoreApplication::processEvents();
    }
    state.counters["ticks"] = ticks;
    state.counters["tick_us"] = work.count() * 1e6 / double(passes * ticks);
    state.counters["bare_move_us"] = floor.count() * 1e6 / double(passes * ticks);
    state.counters["ratio"] = work.count() / floor.count();
    state.counters["goal"] = goal;
    state.counters["aims_per_flight"] = aimsPerFlight;
    state.counters["aims_goal"] = 1;
    state.counters["x11"] = QGuiApplication::platformName() == QLatin1String("xcb");
}
BENCHMARK(BM_HopTickBesideABareMove)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
