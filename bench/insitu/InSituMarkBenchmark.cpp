// A marking pass over a window of 300 pieces of text with 30 suggestions from a host stand-in,
// on the simulated desktop, each figure beside its baseline in one run: the stalls of the GUI
// thread over 16 ms during the pass (counted, goal 0); the GUI thread's own work during the pass
// (converting, placing, reporting, and the loop's turns between the awaits: the GUI thread's CPU
// time) beside a bare conversion of the same pieces to elements on the same clock (goal 3×; the
// conversion's wall time and the ratio to it, as this figure was first taken, beside); and the
// process's resident memory after 20 passes beside its level after the first (goal within 2 MB).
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

struct Window {
    Window() {
        std::vector<std::string> texts;
        for (int i = 0; i < pieces; ++i) {
            texts.push_back("Piece number " + std::to_string(i) + " of the window's text");
        }
        h.load(texts, 0);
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

void BM_PassOverThreeHundredPiecesBesideABareConversion(benchmark::State& state) {
    Window w;
    std::vector<InSituElement> read;
    for (int i = 0; i < pieces; ++i) {
        InSituElement e;
        e.text = "Piece number " + std::to_string(i) + " of the window's text";
        e.rect = {20, double(20 * i), 300, 16};
        read.push_back(std::move(e));
    }
    Seconds own{}, bare{}, bareWall{}, notes{};
    int stalls = 0;
    int made = 0;
    double marks = 0;
    for (auto _ : state) {
        // The stalls with the loop watched; the GUI thread's own work (its CPU time) on a pass
        // of its own, unwatched, so that the watching costs it nothing.
        const auto b = watchLoop([&] { w.h.pass(); });
        stalls += b.stalls;
        for (const auto& [id, note] : w.h.overlay->notes()) {
            note->setProperty("shownByAPass", true);
        }
        w.h.marker->forget();
        const auto cpu0 = threadCPU();
        w.h.pass();
        own += threadCPU() - cpu0;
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
            elements.push_back(InSituSuggestionInput::element(e, windowFrame));
        }
        benchmark::DoNotOptimize(elements);
        bare += threadCPU() - bare0;
        bareWall += Clock::now() - t0;
        marks = double(w.h.justInTime.marked().size());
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
    state.counters["stalls_over_16ms"] = stalls;
    state.counters["stalls_goal"] = 0;
    state.counters["own_ms"] = own.count() * 1000 / n;
    state.counters["bare_conversion_ms"] = bare.count() * 1000 / n;
    state.counters["ratio"] = own.count() / std::max(bare.count(), 1e-9);
    state.counters["ratio_goal"] = 3;
    state.counters["bare_conversion_wall_ms"] = bareWall.count() * 1000 / n;
    state.counters["ratio_beside_wall_clock_conversion"] =
        own.count() / std::max(bareWall.count(), 1e-9);
    state.counters["note_windows_ms"] = notes.count() * 1000 / n;
    state.counters["note_windows_made_per_pass"] = double(made) / n;
    state.counters["ratio_beside_conversion_and_note_windows"] =
        own.count() / std::max(bare.count() + notes.count(), 1e-9);
}
BENCHMARK(BM_PassOverThreeHundredPiecesBesideABareConversion)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

void BM_MemoryAfterTwentyPasses(benchmark::State& state) {
    for (auto _ : state) {
        Window w;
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
BENCHMARK(BM_MemoryAfterTwentyPasses)->Iterations(1)->Unit(benchmark::kMillisecond);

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
