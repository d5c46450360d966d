// A marking pass over a window of 300 pieces of text with 30 suggestions from a host stand-in,
// on the simulated desktop, each figure beside its baseline in one run: the stalls of the GUI
// thread over 16 ms during the pass (counted, goal 0); the GUI thread's own work during the pass
// (converting, placing, reporting, and the loop's turns between the awaits: the GUI thread's CPU
// time) beside a bare conversion of the same pieces to elements on the same clock (goal 3×; the
// conversion's wall time and the ratio to it, as this figure was first taken, beside); and the
// process's resident memory after 20 passes beside its level after the first (goal within 2 MB).
//
// Each is taken over two windows. `shown` is the pass as the app runs it: the marked window is
// listed in the desktop's stacking, so the panels are stacked above it and show, on a display of
// a real size (1920×1080 at a scale of 1) with the window's pieces in six columns on it, so that
// every marked piece is on screen. `panels_hidden` is the window this benchmark first used, its
// figures kept beside for comparison: its window was not in the stacking, so the first stacking
// of a panel above it failed and every panel was hidden (nothing of placing on screen and
// reporting was measured as the app does it), and its display grew with its one column of pieces
// to 1440×6040, so that the canvas was a surface of 35 MB no display has.
//
// What the GUI thread did during the pass includes the first frames of the windows it showed: the
// views drawing them as the toolkit answers each window's exposure (on X11 when the display server
// sends it; here the simulated platform's, delivered by the event loop while the pass awaits).
// That drawing is no converting, placing or reporting of the pass's, so the pass's own work is
// also printed without it (`own_without_first_frames_ms`, `ratio_without_first_frames`: the
// figure the goal is of), beside the whole (`own_ms`, `ratio`) and the drawing itself
// (`first_frames_ms`, of which the canvases' `canvas_first_frames_ms`). The focus changes the
// simulated platform makes by activating every window it shows (the app's panels never take the
// focus on their own) are printed too, and left in.
//
// Beside the ratio, the same run times what 30 note windows made and closed bare would cost (each
// shown note is a window of its own, and those alone weigh about as much as the conversion
// several times over), and counts the note windows each pass did make: the windows of the notes
// an earlier pass took away wait, hidden and empty, for the next notes, so after the first pass
// a pass over a fresh window makes none.

#include "Torvane/insitu/overlay/InSituPanel.h"
#include "Torvane/insitu/reading/InSituSuggestionInput.h"
#include "bench/ResidentMemory.h"
#include "tests/Torvane/insitu/mark/InSituMarkerHarness.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <chrono>
#include <ctime>
#include <unistd.h>

using namespace torvane;
using namespace torvane::insitu;
using namespace torvane::insitu::simulated;

namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;
constexpr int pieces = 300;
constexpr int suggestionCount = 30;

enum class Fixture { shown, panelsHidden };

// The window's pieces: where each is, and the frame of the window they are converted in.
MarkerHarness::Layout layoutOf(Fixture fixture) {
    MarkerHarness::Layout layout;
    if (fixture == Fixture::shown) {
        layout.columns = 6;
        layout.columnWidth = 310;
        layout.display = QSizeF(1920, 1080);
    } else {
        layout.top = 0;
    }
    return layout;
}

std::string pieceText(int i) {
    return "Piece number " + std::to_string(i) + " of the window's text";
}

struct Window {
    explicit Window(Fixture fixture) {
        std::vector<std::string> texts;
        for (int i = 0; i < pieces; ++i) {
            texts.push_back(pieceText(i));
        }
        h.load(texts, layoutOf(fixture));
        if (fixture == Fixture::shown) {
            // The desktop lists the marked window, as a window manager does.
            h.windows.stacking = {MarkerHarness::windowNumber};
        }
        std::vector<contracts::JustInTimeSuggestion> list;
        for (int i = 0; i < suggestionCount; ++i) {
            list.push_back(suggestion("s" + std::to_string(i), i * 10,
                                      "number " + std::to_string(i * 10) + " of"));
        }
        h.answers = {answer(list)};
        InSituDebug::setDeveloperMode(false);
        // The simulated backend's own log of reads is no memory of the app's.
        h.sim.accessibility.setReadLogging(false);
    }
    MarkerHarness h;
};

Seconds threadCPU() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return Seconds(double(t.tv_sec) + double(t.tv_nsec) * 1e-9);
}

// The application, timing on the GUI thread's clock what its windows' events cost: the
// exposures and update requests, in which the views draw their frames, and the focus changes.
class TimedApplication final : public QGuiApplication {
public:
    using QGuiApplication::QGuiApplication;
    static TimedApplication& instance() {
        return *static_cast<TimedApplication*>(QCoreApplication::instance());
    }
    Seconds drawing{};
    // Of which the canvases'.
    Seconds canvasDrawing{};
    Seconds focus{};
    bool notify(QObject* receiver, QEvent* event) override {
        Seconds* into = nullptr;
        // An event delivered while one is timed is part of that one.
        if (!timing_ && receiver->isWindowType()) {
            switch (event->type()) {
            case QEvent::Expose:
            case QEvent::UpdateRequest:
                into = &drawing;
                break;
            case QEvent::FocusIn:
            case QEvent::FocusOut:
            case QEvent::WindowActivate:
            case QEvent::WindowDeactivate:
            case QEvent::ActivationChange:
                into = &focus;
                break;
            default:
                break;
            }
        }
        if (!into) {
            return QGuiApplication::notify(receiver, event);
        }
        timing_ = true;
        const auto t0 = threadCPU();
        const bool done = QGuiApplication::notify(receiver, event);
        const auto spent = threadCPU() - t0;
        *into += spent;
        if (const auto* panel = qobject_cast<const InSituPanel*>(receiver);
            into == &drawing && panel && panel->kind() == InSituPanel::Kind::canvas) {
            canvasDrawing += spent;
        }
        timing_ = false;
        return done;
    }

private:
    bool timing_ = false;
};

// The gaps between the turns of the event loop while `work` runs: the loop's busy time (gaps
// above 1 ms) and the gaps above 16 ms.
struct Busy {
    Seconds busy{};
    int stalls = 0;
};
Busy watchLoop(const std::function<void()>& work) {
    Busy out;
    QTimer tick;
    tick.setInterval(0);
    auto last = Clock::now();
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        const Seconds gap = now - last;
        if (gap.count() > 0.001) {
            out.busy += gap;
        }
        if (gap.count() > 0.016) {
            ++out.stalls;
        }
        last = now;
    });
    tick.start();
    work();
    tick.stop();
    return out;
}

void BM_PassOverThreeHundredPiecesBesideABareConversion(benchmark::State& state, Fixture fixture) {
    Window w(fixture);
    // The pieces as the pass reads them, converted in the window's frame (the first fixture's
    // as it was first taken).
    std::vector<InSituElement> read;
    const auto layout = layoutOf(fixture);
    for (int i = 0; i < pieces; ++i) {
        InSituElement e;
        e.text = pieceText(i);
        if (fixture == Fixture::shown) {
            const QRectF f = MarkerHarness::textFrame(std::size_t(i), pieces, e.text, layout);
            e.rect = {f.x(), f.y(), f.width(), f.height()};
        } else {
            e.rect = {20, double(20 * i), 300, 16};
        }
        read.push_back(std::move(e));
    }
    const auto frame =
        fixture == Fixture::shown ? MarkerHarness::windowBounds(pieces, layout) : windowFrame;
    Seconds own{}, bare{}, bareWall{}, notes{}, drawing{}, canvasDrawing{}, focus{};
    auto& app = TimedApplication::instance();
    int stalls = 0;
    int made = 0;
    double marks = 0;
    double shownNotes = 0;
    for (auto _ : state) {
        // The stalls with the loop watched; the GUI thread's own work (its CPU time) on a pass
        // of its own, unwatched, so that the watching costs it nothing.
        const auto b = watchLoop([&] { w.h.pass(); });
        stalls += b.stalls;
        for (const auto& [id, note] : w.h.overlay->notes()) {
            note->setProperty("shownByAPass", true);
        }
        w.h.marker->forget();
        const auto drawing0 = app.drawing;
        const auto canvasDrawing0 = app.canvasDrawing;
        const auto focus0 = app.focus;
        const auto cpu0 = threadCPU();
        w.h.pass();
        own += threadCPU() - cpu0;
        drawing += app.drawing - drawing0;
        canvasDrawing += app.canvasDrawing - canvasDrawing0;
        focus += app.focus - focus0;
        // Each window a pass shows is tagged: one without the tag is new (a window made where
        // one freed was would share its address, never its tag).
        for (const auto& [id, note] : w.h.overlay->notes()) {
            made += note->property("shownByAPass").toBool() ? 0 : 1;
            note->setProperty("shownByAPass", true);
        }
        // The bare conversion on the same clock as the pass: the thread's CPU time (its wall time,
        // which a loaded machine stretches while the pass's CPU time is not, is printed beside).
        const auto t0 = Clock::now();
        const auto bare0 = threadCPU();
        std::vector<contracts::JustInTimeElement> elements;
        for (const auto& e : read) {
            elements.push_back(InSituSuggestionInput::element(e, frame));
        }
        benchmark::DoNotOptimize(elements);
        bare += threadCPU() - bare0;
        bareWall += Clock::now() - t0;
        marks = double(w.h.justInTime.marked().size());
        shownNotes = 0;
        for (const auto& [id, note] : w.h.overlay->notes()) {
            shownNotes += note->isVisible() ? 1 : 0;
        }
        w.h.marker->forget();
        // The pass's note windows, made and closed bare.
        const auto made0 = threadCPU();
        {
            std::vector<std::unique_ptr<InSituPanel>> panels;
            for (int i = 0; i < suggestionCount; ++i) {
                panels.push_back(
                    std::make_unique<InSituPanel>(InSituPanel::Kind::note, &w.h.windows));
            }
        }
        notes += threadCPU() - made0;
    }
    const double n = double(state.iterations());
    state.counters["marks"] = marks;
    state.counters["notes_shown"] = shownNotes;
    state.counters["stalls_over_16ms"] = stalls;
    state.counters["stalls_goal"] = 0;
    state.counters["own_ms"] = own.count() * 1000 / n;
    state.counters["bare_conversion_ms"] = bare.count() * 1000 / n;
    state.counters["ratio"] = own.count() / std::max(bare.count(), 1e-9);
    state.counters["ratio_goal"] = 3;
    state.counters["first_frames_ms"] = drawing.count() * 1000 / n;
    state.counters["canvas_first_frames_ms"] = canvasDrawing.count() * 1000 / n;
    state.counters["focus_changes_ms"] = focus.count() * 1000 / n;
    state.counters["own_without_first_frames_ms"] = (own - drawing).count() * 1000 / n;
    state.counters["ratio_without_first_frames"] =
        (own - drawing).count() / std::max(bare.count(), 1e-9);
    state.counters["bare_conversion_wall_ms"] = bareWall.count() * 1000 / n;
    state.counters["ratio_beside_wall_clock_conversion"] =
        own.count() / std::max(bareWall.count(), 1e-9);
    state.counters["note_windows_ms"] = notes.count() * 1000 / n;
    state.counters["note_windows_made_per_pass"] = double(made) / n;
    state.counters["ratio_beside_conversion_and_note_windows"] =
        own.count() / std::max(bare.count() + notes.count(), 1e-9);
}
BENCHMARK_CAPTURE(BM_PassOverThreeHundredPiecesBesideABareConversion, shown, Fixture::shown)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PassOverThreeHundredPiecesBesideABareConversion, panels_hidden,
                  Fixture::panelsHidden)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

void BM_MemoryAfterTwentyPasses(benchmark::State& state, Fixture fixture) {
    for (auto _ : state) {
        Window w(fixture);
        // The host stand-in keeps every ask it was sent (the window's 300 pieces, ~40 kB a
        // pass): its record is no memory of the app's, so it is let go after each pass.
        w.h.pass();
        w.h.asked.clear();
        const double first = bench::residentMB(getpid());
        for (int i = 1; i < 20; ++i) {
            w.h.pass();
            w.h.asked.clear();
        }
        const double after = bench::residentMB(getpid());
        state.counters["after_1_MB"] = first;
        state.counters["after_20_MB"] = after;
        state.counters["growth_MB"] = after - first;
        state.counters["growth_goal_MB"] = 2;
    }
}
BENCHMARK_CAPTURE(BM_MemoryAfterTwentyPasses, shown, Fixture::shown)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MemoryAfterTwentyPasses, panels_hidden, Fixture::panelsHidden)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("TORVANE_DESKTOP", "simulated");
    // The app's views draw in software.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    TimedApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
