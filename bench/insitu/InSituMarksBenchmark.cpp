// The marks of 30 suggestions over a window, beside their limits in one run:
// - the pointer's step (swipe-away and hover) over 30 marks, moved through their zones, within
//   2 times a bare hit test of the same zones, with the window list read only when the pointer
//   enters a new mark (reads counted beside the entries);
// - one canvas frame of 30 marks drawing on in every style, painted into a display-sized image
//   in the software painter, within 2 times the same canvas at rest, and every frame within
//   16 ms (counted); the pictures a frame hands to the thread pool are waited for between
//   frames, untimed, as the 16 ms between two frames lets them be made;
// - 30 glowing marks of 10 sizes keep at most 10 glow pictures, and none once they go.

#include "Torvane/insitu/overlay/InSituCanvasLayers.h"
#include "tests/Torvane/insitu/InSituHarness.h"

#include <QGuiApplication>
#include <QPainter>
#include <QQuickWindow>
#include <QThreadPool>
#include <benchmark/benchmark.h>
#include <chrono>

using namespace torvane;
using namespace torvane::insitu;
using namespace torvane::insitu::testing;

namespace {

constexpr int markCount = 30;
constexpr double stepGoal = 2.0;
constexpr double frameGoal = 2.0;
constexpr double frameBudgetMs = 16;

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

std::string idOf(int i) {
    return "s" + std::to_string(i);
}

struct Marked {
    explicit Marked(int sizes = 10) {
        h.setWindow({100, 100, 800, 650});
        h.windows.stacking = {10, markedNumber, 12};
        h.target.frame = {100, 100, 800, 650};
        h.marks.setIsOn(true);
        h.marks.setSwipeAway(true);
        std::vector<std::string> ids;
        for (int i = 0; i < markCount; ++i) {
            ids.push_back(idOf(i));
        }
        h.markInModel(ids);
        h.justInTime.setAsked(true);
        h.overlay->begin(h.target);
        // An Ask open: every mark at full level.
        h.overlay->showsChanged();
        for (int i = 0; i < markCount; ++i) {
            const double x = 130 + (i % 2) * 330;
            const double y = 130 + (i / 2) * 38;
            lines.push_back({QRectF(x, y, 100 + (i % sizes) * 15, 16)});
            h.overlay->place(idOf(i), lines.back());
        }
        std::map<std::string, InSituTint> tints;
        for (int i = 0; i < markCount; ++i) {
            tints[idOf(i)] = InSituTint::fallback();
        }
        h.overlay->setTints(tints);
        QCoreApplication::processEvents();
    }
    InSituHarness h;
    std::vector<InSituOverlay::Lines> lines;
};

// The pointer's path: through every mark's zone, a few points in each, and between them.
std::vector<QPointF> path(const Marked& m) {
    std::vector<QPointF> out;
    for (const auto& lines : m.lines) {
        const QRectF r = lines.front();
        for (int k = 0; k < 5; ++k) {
            out.emplace_back(r.left() + 10 + k * 15, r.center().y());
        }
        out.emplace_back(r.right() + 40, r.bottom() + 10);
    }
    return out;
}

void BM_PointerStepOverThirtyMarks(benchmark::State& state) {
    Marked m;
    // Hover only: a slow pointer (one sample every 0.1 s), so the sweep measures and stops.
    const auto points = path(m);
    std::vector<QRectF> zones;
    for (const auto& item : m.h.overlay->state().items()) {
        zones.push_back(InSituOverlay::markBounds(unionOf(item.lines)).adjusted(-4, -4, 4, 4));
    }
    Seconds work{}, bare{};
    std::int64_t n = 0;
    int entries = 0;
    std::optional<std::size_t> last;
    for (auto _ : state) {
        for (const auto& p : points) {
            m.h.timers->advance(std::chrono::milliseconds(100));
            m.h.pointer = p;
            const auto t0 = Clock::now();
            m.h.overlay->pointerStep();
            const auto t1 = Clock::now();
            std::optional<std::size_t> hit;
            for (std::size_t i = 0; i < zones.size(); ++i) {
                if (zones[i].contains(p)) {
                    hit = i;
                    break;
                }
            }
            benchmark::DoNotOptimize(hit);
            const auto t2 = Clock::now();
            if (hit && hit != last) {
                ++entries;
            }
            last = hit;
            work += t1 - t0;
            bare += t2 - t1;
            ++n;
        }
    }
    state.counters["step_ns"] = work.count() * 1e9 / double(n);
    state.counters["bare_ns"] = bare.count() * 1e9 / double(n);
    state.counters["ratio"] = work.count() / bare.count();
    state.counters["goal"] = stepGoal;
    state.counters["window_reads"] = m.h.overlay->windowReads();
    state.counters["zone_entries"] = entries;
}
BENCHMARK(BM_PointerStepOverThirtyMarks)->Iterations(20)->Unit(benchmark::kMillisecond);

void paintFrames(benchmark::State& state, InSituMarkStyle style) {
    Marked m;
    m.h.marks.setStyle(style);
    m.h.marks.setAskedStyle(style);
    double now = 0;
    InSituCanvasLayers canvas;
    canvas.setClock([&] { return now; });
    canvas.setJustInTime(&m.h.justInTime);
    canvas.setState(&m.h.state());
    QImage image(1000, 800, QImage::Format_ARGB32_Premultiplied);
    Seconds drawing{}, rest{};
    double worstMs = 0;
    int over = 0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        // The draw-on frames, then the same canvas at rest.
        for (int f = 0; f < 30; ++f) {
            now = f * 0.016;
            image.fill(Qt::transparent);
            QPainter p(&image);
            const auto t0 = Clock::now();
            canvas.paint(&p);
            const auto t1 = Clock::now();
            drawing += t1 - t0;
            const double ms = Seconds(t1 - t0).count() * 1e3;
            worstMs = std::max(worstMs, ms);
            over += ms > frameBudgetMs ? 1 : 0;
            ++frames;
            QThreadPool::globalInstance()->waitForDone();
        }
        now = 10;
        for (int f = 0; f < 30; ++f) {
            image.fill(Qt::transparent);
            QPainter p(&image);
            const auto t0 = Clock::now();
            canvas.paint(&p);
            rest += Clock::now() - t0;
            QThreadPool::globalInstance()->waitForDone();
        }
        // Drawn again from the start.
        m.h.state().drawn().clear();
        canvas.setState(nullptr);
        canvas.setState(&m.h.state());
        now = 0;
    }
    state.counters["frame_us"] = drawing.count() * 1e6 / double(frames);
    state.counters["rest_us"] = rest.count() * 1e6 / double(frames);
    state.counters["ratio"] = drawing.count() / rest.count();
    state.counters["goal"] = frameGoal;
    state.counters["worst_ms"] = worstMs;
    state.counters["over_16ms"] = over;
    state.counters["cached_glows"] = double(canvas.cachedGlows());
}

void BM_ThirtyMarksDrawingOn(benchmark::State& state) {
    paintFrames(state, InSituMarkStyle(state.range(0)));
}
BENCHMARK(BM_ThirtyMarksDrawingOn)->DenseRange(0, 5)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_GlowPicturesOfTenSizes(benchmark::State& state) {
    std::size_t held = 0;
    std::size_t after = 0;
    for (auto _ : state) {
        Marked m(10);
        m.h.marks.setAskedStyle(InSituMarkStyle::glow);
        double now = 0;
        InSituCanvasLayers canvas;
        canvas.setClock([&] { return now; });
        canvas.setState(&m.h.state());
        // Drawn on.
        now = 10;
        // Each glow shows from the frame after its picture is made: drawn a few frames.
        QImage image(1000, 800, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&image);
        for (int frame = 0; frame < 10; ++frame) {
            canvas.paint(&p);
            QThreadPool::globalInstance()->waitForDone();
        }
        held = canvas.cachedGlows();
        m.h.overlay->end();
        after = canvas.cachedGlows();
    }
    state.counters["glows_held"] = double(held);
    state.counters["glows_goal"] = 10;
    state.counters["glows_after_end"] = double(after);
}
BENCHMARK(BM_GlowPicturesOfTenSizes)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("TORVANE_DESKTOP", "simulated");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
