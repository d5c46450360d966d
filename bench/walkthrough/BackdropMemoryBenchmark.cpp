// The memory of the walkthrough's dimming on an X11 display with a compositing manager (run on the
// test desktop: scripts/test-desktop.sh build/bench/walkthrough_backdrop_memory_bench, which
// starts xcompmgr itself): two backdrop windows of 2560 x 1600, as the walkthrough makes them for
// two such screens, shown and drawn, beside their floor, two window buffers of that size plus
// 2 MB; then hidden with a screen-sized spotlight window, when none should hold a screen-sized
// image (below one screen's picture, 15.6 MB), beside the same windows hidden and let go.

#include "Torvane/overlays/cards/InteractionOverlayPanel.h"
#include "bench/FrameLog.h"
#include "bench/ResidentMemory.h"
#include "platform/windows/OverlayWindows.h"

#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

using torvane::overlays::InteractionOverlayPanel;

namespace {

constexpr int screenWidth = 2560;
constexpr int screenHeight = 1600;
constexpr double screenImageMB = screenWidth * screenHeight * 4 / 1048576.0;

// Whether a compositing manager blends the display, asked as the app asks it.
bool composited() {
    torvane::platform::windows::X11OverlayWindows windows;
    return windows.composited();
}

// The events handled for a while, so that the windows map and draw.
void settle(double seconds) {
    torvane::bench::runFor(seconds);
}

struct Backdrop {
    explicit Backdrop(QQmlEngine& engine, QRect frame) {
        panel = std::make_unique<InteractionOverlayPanel>();
        panel->setTitle(QStringLiteral("Walkthrough backdrop"));
        panel->setTakesKeys(false);
        panel->setLevel(InteractionOverlayPanel::backdropLevel);
        panel->setIgnoresMouse(true);
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nRectangle { color: Qt.rgba(0, 0, 0, 0.74) }", QUrl());
        view.reset(qobject_cast<QQuickItem*>(component.create()));
        view->setParentItem(panel->contentItem());
        view->setSize(frame.size());
        panel->setGeometry(frame);
    }
    std::unique_ptr<InteractionOverlayPanel> panel;
    std::unique_ptr<QQuickItem> view;
};

// Two backdrops shown and drawn, then a screen-sized spotlight shown over them; then all three
// hidden (`drop` false) or let go (`drop` true), as the walkthrough does at its end: the figures
// are the memory over the start while shown and after.
void measure(benchmark::State& state, bool drop) {
    torvane::bench::guiApplication("walkthrough-backdrop-memory-bench");
    QProcess compositor;
    if (!composited()) {
        compositor.start(QStringLiteral("xcompmgr"), {});
        for (int i = 0; i < 200 && !composited(); ++i) {
            settle(0.025);
        }
    }
    if (!composited()) {
        state.SkipWithError("no compositing manager (xcompmgr) on the display");
        return;
    }
    QQmlEngine engine;
    double shownMB = 0;
    double afterMB = 0;
    int drawn = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<Backdrop>> windows;
        windows.push_back(
            std::make_unique<Backdrop>(engine, QRect(0, 0, screenWidth, screenHeight)));
        windows.push_back(
            std::make_unique<Backdrop>(engine, QRect(screenWidth, 0, screenWidth, screenHeight)));
        auto spotlight = std::make_unique<Backdrop>(engine, QRect(0, 0, screenWidth, screenHeight));
        settle(0.3);
        const double before = torvane::bench::ownResidentMB();
        for (auto& b : windows) {
            QObject::connect(b->panel.get(), &QQuickWindow::frameSwapped, b->panel.get(),
                             [&drawn] { ++drawn; });
            b->panel->show();
        }
        for (int i = 0; i < 400 && drawn < 2; ++i) {
            settle(0.01);
        }
        settle(0.3);
        shownMB = torvane::bench::ownResidentMB() - before;
        spotlight->panel->show();
        settle(0.3);
        windows.push_back(std::move(spotlight));
        for (auto& b : windows) {
            b->panel->hide();
        }
        if (drop) {
            windows.clear();
        }
        settle(0.5);
        afterMB = torvane::bench::ownResidentMB() - before;
    }
    state.counters["drawn"] = drawn;
    state.counters["shown_MB"] = shownMB;
    state.counters["shown_limit_MB"] = 2 * screenImageMB + 2;
    state.counters["after_MB"] = afterMB;
    state.counters["after_limit_MB_below"] = screenImageMB;
    if (compositor.state() != QProcess::NotRunning) {
        compositor.terminate();
        compositor.waitForFinished(2000);
    }
}

// Hidden only: what a hidden window still holds (the software renderer keeps each window's
// picture until the window goes).
void BM_BackdropsShownThenHidden(benchmark::State& state) {
    measure(state, false);
}
// Hidden and let go, as the walkthrough's backdrops and spotlight windows are.
void BM_BackdropsShownThenLetGo(benchmark::State& state) {
    measure(state, true);
}

} // namespace

BENCHMARK(BM_BackdropsShownThenHidden)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BackdropsShownThenLetGo)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
