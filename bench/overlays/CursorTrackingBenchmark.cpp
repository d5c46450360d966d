// The pointer-following panel's two hot paths, each beside its floor in the same run:
//   - 10,000 moves of the icon with the pointer crossing to the screen's other edge every 100
//     moves, beside a bare window moved to the same origins with the same one request (goal:
//     within 1.5 times the bare moves, with 100 side notices);
//   - one pass of the contrast sampler (the strips read on its worker, joined, scaled and
//     measured, handed back to the GUI thread), beside a bare read of the same strips (goal:
//     within 1.5 times the bare read).
// Run on the test desktop for the X11 figures (scripts/test-desktop.sh build/bench/
// pointer_tracking_bench); offscreen the moves are the toolkit's own and the screen simulated.

#include "Torvane/overlays/pointer/CursorBackgroundContrast.h"
#include "Torvane/overlays/pointer/CursorTrackingOverlay.h"
#include "platform/screenshot/X11ScreenCapture.h"
#include "platform/windows/FollowingWindow.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <benchmark/benchmark.h>
#include <chrono>
#include <vector>

using namespace torvane;
using namespace torvane::overlays;

namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

constexpr int moveCount = 10000;
constexpr int flipEvery = 100;
constexpr double movesGoal = 1.5;
constexpr double passGoal = 1.5;

QGuiApplication& application() {
    static int argc = 1;
    static char name[] = "cursor-tracking-bench";
    static char* argv[] = {name, nullptr};
    static auto* app = new QGuiApplication(argc, argv);
    return *app;
}

// The pointer's places: 100 moves of a pixel each at the right edge, then 100 in the middle.
std::vector<QPointF> pointerPath(const QRectF& area) {
    std::vector<QPointF> out;
    out.reserve(moveCount);
    for (int i = 0; i < moveCount; ++i) {
        const bool edge = (i / flipEvery) % 2 == 0;
        const double x = edge ? area.right() - 40 + (i % flipEvery) * 0.2 : area.center().x();
        out.emplace_back(std::floor(x), area.top() + 100 + (i % flipEvery));
    }
    return out;
}

void BM_IconMovesWithAFlipEveryHundred(benchmark::State& state) {
    application();
    const QRectF area = QGuiApplication::primaryScreen()->availableGeometry();
    const auto path = pointerPath(area);
    std::size_t at = 0;
    CursorTrackingOverlay::Dependencies deps;
    deps.pointer = [&] { return path[at]; };
    deps.compositing = [] { return true; };
    CursorTrackingOverlay overlay(std::move(deps));
    at = path.size() / 2; // the middle: it shows on the right of the pointer
    overlay.show({120, 26}, {8, 8}, QPointF(0, 0), true, false, false,
                 std::make_unique<QQuickItem>());
    overlay.stopTracking(); // the benchmark drives the moves itself

    // The bare window: the same kind, moved to the same origins.
    QQuickWindow bare;
    bare.setFlags(overlay.iconWindow()->flags());
    bare.setGeometry(0, 0, 120, 26);
    bare.show();
    std::vector<QPointF> origins;
    for (const auto& p : path) {
        origins.push_back(
            cursorframe::atPointer(p, {120, 26}, {8, 8}, {0, 0},
                                   {{QRectF(QGuiApplication::primaryScreen()->geometry()), area}},
                                   std::nullopt)
                .topLeft());
    }
    QCoreApplication::processEvents();

    Seconds work{}, floor{};
    std::int64_t passes = 0;
    int notices = 0;
    const auto ours = [&] {
        const int before = overlay.side()->notices();
        const auto t0 = Clock::now();
        for (at = 0; at < path.size(); ++at) {
            overlay.moveToCursor();
        }
        work += Clock::now() - t0;
        notices = overlay.side()->notices() - before;
    };
    const auto plain = [&] {
        const auto t0 = Clock::now();
        for (const auto& o : origins) {
            platform::windows::moveToFront(bare, (o * bare.devicePixelRatio()).toPoint());
        }
        floor += Clock::now() - t0;
    };
    for (auto _ : state) {
        if (passes % 2 == 0) {
            ours();
            plain();
        } else {
            plain();
            ours();
        }
        ++passes;
        // The server's replies and the windows' own events are taken between passes.
        QCoreApplication::processEvents();
    }
    state.counters["moves"] = moveCount;
    state.counters["side_notices"] = notices;
    state.counters["side_notices_goal"] = moveCount / flipEvery;
    state.counters["moves_ms"] = work.count() * 1e3 / double(passes);
    state.counters["bare_ms"] = floor.count() * 1e3 / double(passes);
    state.counters["ratio"] = work.count() / floor.count();
    state.counters["goal"] = movesGoal;
    state.counters["x11"] = QGuiApplication::platformName() == QLatin1String("xcb");
    overlay.hide();
}
BENCHMARK(BM_IconMovesWithAFlipEveryHundred)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The screen as it is (the root window on X11), or a busy picture of a screen's size.
std::shared_ptr<platform::screenshot::ScreenCapture> screenReader() {
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        if (auto x = platform::screenshot::connectX11()) {
            return std::shared_ptr<platform::screenshot::ScreenCapture>(std::move(x));
        }
    }
    QImage picture(2560, 1600, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            line[x] = qRgb((x * 7) & 255, (y * 3) & 255, (x ^ y) & 255);
        }
    }
    struct Cropped final : platform::screenshot::ScreenCapture {
        QImage picture;
        std::optional<QImage> captureScreen() override { return picture; }
        std::optional<QImage> captureArea(const QRect& area) override { return picture.copy(area); }
    };
    auto made = std::make_shared<Cropped>();
    made->picture = picture;
    return made;
}

void BM_ContrastSamplerPass(benchmark::State& state) {
    application();
    auto capture = screenReader();
    auto timers = std::make_shared<runtime::ManualTimerSource>();
    const QRectF screen = QGuiApplication::primaryScreen()->geometry();
    CursorBackgroundContrast contrast({capture, [screen] { return std::vector<QRectF>{screen}; },
                                       [] { return 1.0; }, [] { return true; }, timers});
    const QRectF label(0, 0, 120, 26);
    const QPointF origin(400, 300);
    const auto strips = *contrastStrips(label.translated(origin), {screen});

    Seconds work{}, floor{}, measured{};
    std::int64_t passes = 0;
    bool started = false;
    // The read and the numbers alone, on this thread: what the pass adds beyond its hand-offs.
    const auto inline_ = [&] {
        const auto t0 = Clock::now();
        auto sample = CursorBackgroundContrast::measure(*capture, strips);
        benchmark::DoNotOptimize(sample);
        measured += Clock::now() - t0;
    };
    const auto ours = [&] {
        const int before = contrast.passes();
        const auto t0 = Clock::now();
        if (!started) {
            contrast.start([origin] { return std::optional<QPointF>(origin); }, label);
            started = true;
        } else {
            timers->advance(CursorBackgroundContrast::period);
        }
        while (contrast.passes() == before) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        work += Clock::now() - t0;
    };
    const auto plain = [&] {
        const auto t0 = Clock::now();
        auto images = capture->captureRegion(strips);
        benchmark::DoNotOptimize(images);
        floor += Clock::now() - t0;
    };
    for (auto _ : state) {
        if (passes % 2 == 0) {
            ours();
            plain();
        } else {
            plain();
            ours();
        }
        inline_();
        ++passes;
    }
    state.counters["measure_us"] = measured.count() * 1e6 / double(passes);
    state.counters["pass_us"] = work.count() * 1e6 / double(passes);
    state.counters["bare_us"] = floor.count() * 1e6 / double(passes);
    state.counters["ratio"] = work.count() / floor.count();
    state.counters["goal"] = passGoal;
    state.counters["luminance"] = contrast.luminance();
    contrast.stop();
}
BENCHMARK(BM_ContrastSamplerPass)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
