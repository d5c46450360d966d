// The whole app's resident memory on the test desktop (run through scripts/bench.sh, which starts
// one) with Mousepad in front, in the same run: with no marks (the floor), with 30 marks placed
// over Mousepad's window and every panel showing (goal: within 3 MB plus one display's canvas,
// its width times its height in 32-bit pixels, of the floor), and after the overlay ended (goal:
// within 1 MB of the floor). Marks are placed through the session's overlay, as a marking pass
// places them, in a third round: the first two's growth is printed beside (first_*, second_*,
// each above its own floor). Before those, the process's first pass marks one word, and 20 more
// passes do: what stays once each ended, above the floor read before the first (one_ended_*,
// after_20_*, printed beside), as a pass keeps windows for later ones. Each figure is read once the
// memory has settled (unchanged over ten turns of the event loop 50 ms apart, or 5 s at most).

#include "Torvane/insitu/overlay/InSituOverlay.h"
#include "Torvane/insitu/overlay/InSituPanel.h"
#include "bench/AppBenchmarks.h"
#include "bench/ResidentMemory.h"
#include "platform/desktop/DesktopBackends.h"
#include "platform/windows/DisplayScreens.h"
#include "tests/Torvane/shell/AppHarness.h"
#include "tests/desktop/DisplayLooker.h"
#include "tests/desktop/PeerApp.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QSignalSpy>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <memory>
#include <unistd.h>

using namespace torvane;
using namespace torvane::shell;
using namespace torvane::shell::testing;
using torvane::testing::PeerApp;
using torvane::testing::waitUntil;

namespace {

constexpr int markCount = 30;
constexpr double placedGoalMB = 3.0;
constexpr double endedGoalMB = 1.0;

// The memory once it stopped changing.
double settledMB() {
    QElapsedTimer since;
    since.start();
    double last = bench::residentMB(getpid());
    int still = 0;
    while (still < 10 && since.elapsed() < 5000) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
        while (std::chrono::steady_clock::now() < until) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        const double now = bench::residentMB(getpid());
        still = now == last ? still + 1 : 0;
        last = now;
    }
    return last;
}

contracts::JustInTimeSuggestion suggestion(int i) {
    contracts::JustInTimeSuggestion s;
    s.id = "s" + std::to_string(i);
    s.title = "Suggestion " + std::to_string(i);
    s.message = "Look at this part of the text.";
    s.shortLabel = "Note " + std::to_string(i);
    return s;
}

AppHarness* app = nullptr;
PeerApp* editor = nullptr;
std::uint32_t editorWindow = 0;

void BM_ThirtyMarksOverMousepad(benchmark::State& state) {
    auto& overlay = *app->session().inSitu();
    torvane::testing::DisplayLooker x;
    const QRect frame = x.frameOf(editorWindow);
    struct Figures {
        double none = 0, placed = 0, ended = 0;
    };
    // One round: the floor, `marks` placed, the overlay ended. False when the panels never showed.
    const auto round = [&](Figures& f, int marks = markCount) {
        f.none = settledMB();
        std::vector<suggestions::JustInTimeModel::Marked> list;
        for (int i = 0; i < marks; ++i) {
            list.push_back({suggestion(i), "anchor-" + std::to_string(i), false});
        }
        auto& model = *app->session().justInTime();
        model.mark(std::move(list), editorWindow);
        model.setAsked(true);
        insitu::InSituWindow window;
        window.pid = editor->pid();
        window.frame = {double(frame.x()), double(frame.y()), double(frame.width()),
                        double(frame.height())};
        window.id = editorWindow;
        overlay.begin(window);
        for (int i = 0; i < marks; ++i) {
            const QPointF at = frame.topLeft() + QPointF(20 + (i % 2) * 200, 60 + (i / 2) * 24);
            overlay.place("s" + std::to_string(i), {QRectF(at, QSizeF(80 + (i % 3) * 20, 16))});
        }
        const bool shown = waitUntil([&] {
            QCoreApplication::processEvents();
            const auto panels = overlay.stack();
            return panels.size() > std::size_t(marks) &&
                   std::all_of(panels.begin(), panels.end(),
                               [](auto* p) { return p->isExposed(); });
        });
        if (!shown) {
            return false;
        }
        f.placed = settledMB();
        overlay.end();
        model.setAsked(false);
        f.ended = settledMB();
        return true;
    };
    Figures first, second, warm, one, last;
    for (auto _ : state) {
        for (int pass = 0; pass < 21; ++pass) {
            if (!round(pass == 0 ? one : last, 1)) {
                state.SkipWithError("the note never showed over Mousepad");
                return;
            }
        }
        // The first markings of a process (these and the 30 marks' first rounds) also make what
        // it keeps for good once made (the note view's compiled component, the capture's shared
        // buffer, the allocator's pages settled on the capture's thread): the overlay's own cost
        // is read from the third round of 30.
        if (!round(first) || !round(second) || !round(warm)) {
            state.SkipWithError("the panels never showed over Mousepad");
            return;
        }
    }
    const QSize display = QGuiApplication::primaryScreen()->geometry().size();
    const double canvasMB = double(display.width()) * double(display.height()) * 4 / 1048576.0;
    state.counters["first_placed_MB"] = first.placed - first.none;
    state.counters["first_ended_MB"] = first.ended - first.none;
    state.counters["second_ended_MB"] = second.ended - second.none;
    state.counters["none_MB"] = warm.none;
    state.counters["placed_MB"] = warm.placed;
    state.counters["placed_goal_MB"] = warm.none + placedGoalMB + canvasMB;
    state.counters["ended_MB"] = warm.ended;
    state.counters["ended_goal_MB"] = warm.none + endedGoalMB;
    state.counters["one_ended_MB"] = one.ended - one.none;
    state.counters["after_20_MB"] = last.ended - one.none;
}
BENCHMARK(BM_ThirtyMarksOverMousepad)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return torvane::bench::runAppBenchmarks(argc, argv, {}, [](AppHarness& harness) {
        app = &harness;
        torvane::testing::DisplayLooker x;
        auto mousepad = PeerApp::start("mousepad", {"--disable-server"});
        editor = &mousepad;
        if (!waitUntil(
                [&] {
                    QCoreApplication::processEvents();
                    return x.active() != 0 && x.pidOf(x.active()) == std::uint32_t(mousepad.pid());
                },
                std::chrono::seconds(60))) {
            std::fprintf(stderr, "Mousepad did not come to the front\n");
            return 1;
        }
        editorWindow = x.active();
        benchmark::RunSpecifiedBenchmarks();
        return 0;
    });
}
