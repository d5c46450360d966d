// The dock's panel over the real dock model, in windows that count what they are asked, beside
// its limits in one run: a render that changes nothing must take at most 2 times reading the
// model values it uses (timed side by side) and ask nothing of the windows (counted); 100 model
// changes in one turn of the event loop must give one render (counted).

#include "Torvane/home/data/HomeModel.h"
#include "Torvane/home/log/HomeLogDismissals.h"
#include "Torvane/overlays/dock/AmbientDockLayout.h"
#include "Torvane/overlays/dock/AmbientDockModel.h"
#include "Torvane/overlays/dock/AmbientDockOverlay.h"
#include "Torvane/runtime/JSONValue.h"
#include "Torvane/runtime/RuntimeClient.h"
#include "Torvane/runtime/RuntimeProtocol.h"
#include "Torvane/runtime/TimerSource.h"
#include "bench/overlays/DockBenchHome.h"
#include "platform/windows/DisplayScreens.h"
#include "platform/windows/OverlayWindows.h"
#include "tests/Torvane/identity/TestSupport.h"
#include "tests/Torvane/overlays/dock/RecordingDockWindow.h"

#include <QDir>
#include <QGuiApplication>
#include <QQuickItem>
#include <benchmark/benchmark.h>
#include <chrono>

using namespace torvane;
using namespace torvane::overlays;

namespace {

constexpr double renderGoal = 2.0;
constexpr int changes = 100;

// A Home of four chats, the dock over it with the second row's card open, on one screen.
struct Dock : bench::DockBenchHome {
    Dock()
        : DockBenchHome(QStringLiteral("torvane-dock-bench.ini"),
                        {{0, 0, 1440, 875}, {0, 0, 1440, 875}, 7, "A", "A"}) {
        AmbientDockOverlay::Dependencies show;
        show.windows = &windows;
        show.screens = [] { return std::vector<AmbientDockScreen>{{0, QRectF(0, 0, 1440, 875)}}; };
        show.makeWindow = [this](std::unique_ptr<QQuickItem>, bool card) {
            auto w = std::make_unique<overlays::testing::RecordingDockWindow>();
            (card ? this->card : rail) = w.get();
            return w;
        };
        overlay = std::make_unique<AmbientDockOverlay>(*model, std::move(show));
        model->setRailHovered(true);
        model->hover(QStringLiteral("c2"));
        QCoreApplication::processEvents();
    }
    ~Dock() {
        overlay.reset();
        model.reset();
    }
    int windowCalls() const {
        return rail->frameWrites + rail->otherWrites + card->frameWrites + card->otherWrites;
    }

    platform::windows::SimulatedOverlayWindows windows;
    std::unique_ptr<AmbientDockOverlay> overlay;
    overlays::testing::RecordingDockWindow* rail = nullptr;
    overlays::testing::RecordingDockWindow* card = nullptr;
};

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

// What a render reads of the model, read straight from it.
double readModel(Dock& d) {
    const auto& m = *d.model;
    double sum = m.isVisible() + m.rowHeight() + m.isRepositioning() + m.showsIconLabels() +
                 m.showsHideRow() + m.isCardHovered() + m.isCardAway();
    const auto open = m.openItem();
    const auto& rows = m.items();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (open && rows[i].id() == open->id()) {
            sum += double(i);
            break;
        }
    }
    sum += open && open->item.suggestion.has_value();
    sum += m.openPanelSizeValue().width() + m.dockPanelHeight() + m.placement().displayID;
    return sum;
}

void BM_ARenderThatChangesNothing(benchmark::State& state) {
    Dock d;
    auto& panel = d.overlay->panel();
    panel.render();
    const int calls = d.windowCalls();
    Seconds work{}, bare{};
    std::int64_t n = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        panel.render();
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(readModel(d));
        const auto t2 = Clock::now();
        work += t1 - t0;
        bare += t2 - t1;
        ++n;
    }
    state.counters["render_ns"] = work.count() * 1e9 / double(n);
    state.counters["reads_ns"] = bare.count() * 1e9 / double(n);
    state.counters["ratio"] = work.count() / bare.count();
    state.counters["goal"] = renderGoal;
    state.counters["window_calls"] = d.windowCalls() - calls;
    state.counters["window_calls_goal"] = 0;
}
BENCHMARK(BM_ARenderThatChangesNothing)->MinTime(1.0);

void BM_HundredChangesInOneTurn(benchmark::State& state) {
    Dock d;
    auto& panel = d.overlay->panel();
    std::int64_t turns = 0;
    std::int64_t renders = 0;
    for (auto _ : state) {
        const auto before = panel.renders();
        for (int i = 0; i < changes; ++i) {
            d.model->setCardAway(i % 2 == 0);
        }
        QCoreApplication::processEvents();
        renders += panel.renders() - before;
        ++turns;
    }
    state.counters["changes"] = changes;
    state.counters["renders_per_turn"] = double(renders) / double(turns);
    state.counters["renders_goal"] = 1;
}
BENCHMARK(BM_HundredChangesInOneTurn)->MinTime(0.5);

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
