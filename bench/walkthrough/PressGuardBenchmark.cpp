// The walkthrough's click guard on an X11 display (run on the test desktop:
// scripts/test-desktop.sh build/bench/walkthrough_press_guard_bench): a press made through XTEST
// over a window of this process, held by the guard, decided on the guard's own thread by the
// published rules and replayed to the window, timed from the press to the window's receipt,
// beside its floor in the same run, a bare round trip to the server (`xcb_get_input_focus`)
// (goal: within 2 times; as the means of a tight loop of round trips, and as the medians of each
// press beside a round trip made right after it), and the same press with no guard; and, for
// comparison, the press asked on this (GUI) thread, as while no rules are published; and both
// while the GUI thread draws (4 ms of other work each turn of its loop).

#include "platform/input/PointerPressGuard.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

using torvane::platform::input::PointerPress;
using torvane::platform::input::PointerPressRules;
using torvane::platform::input::X11PointerPressGuard;

namespace {

constexpr double goal = 2.0;

// The means of the earlier benchmarks of the run, in seconds, for the ratios of the last one.
double bareSeconds = 0;
double unguardedSeconds = 0;

double meanSeconds(const benchmark::State& state, const QElapsedTimer& clock) {
    return state.iterations() ? clock.nsecsElapsed() / 1e9 / double(state.iterations()) : 0;
}

QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "walkthrough-press-guard-bench";
    static char* argv[] = {name, nullptr};
    static auto* app = new QCoreApplication(argc, argv);
    return *app;
}

// A window under the pointer that receives the presses, and the XTEST connection that makes
// them.
struct Desk {
    xcb_connection_t* input = xcb_connect(nullptr, nullptr);
    xcb_connection_t* target = xcb_connect(nullptr, nullptr);
    xcb_window_t window = 0;
    bool ok = false;

    Desk() {
        if (xcb_connection_has_error(input) || xcb_connection_has_error(target)) {
            return;
        }
        auto* screen = xcb_setup_roots_iterator(xcb_get_setup(target)).data;
        window = xcb_generate_id(target);
        const std::uint32_t values[] = {1, XCB_EVENT_MASK_BUTTON_PRESS |
                                               XCB_EVENT_MASK_BUTTON_RELEASE};
        xcb_create_window(target, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 200, 200, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        xcb_map_window(target, window);
        sync(target);
        xcb_test_fake_input(input, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screen->root, 100, 100,
                            0);
        sync(input);
        ok = true;
    }
    ~Desk() {
        xcb_disconnect(input);
        xcb_disconnect(target);
    }
    static void sync(xcb_connection_t* c) {
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    // A GUI thread that draws: each turn of its loop does this long of other work first, in
    // which it hears nothing but the window.
    std::chrono::microseconds drawing{0};

    // Whether an event of `type` reached the window (other events are dropped).
    bool arrived(std::uint8_t type) const {
        while (auto* e = xcb_poll_for_event(target)) {
            const bool hit = (e->response_type & 0x7f) == type;
            free(e);
            if (hit) {
                return true;
            }
        }
        return false;
    }
    // Waits for an event of `type` on the window, running the GUI thread's queue meanwhile.
    void await(std::uint8_t type) const {
        for (;;) {
            QElapsedTimer busy;
            busy.start();
            while (busy.nsecsElapsed() < drawing.count() * 1000) {
                if (arrived(type)) {
                    return;
                }
            }
            QCoreApplication::processEvents();
            if (arrived(type)) {
                return;
            }
        }
    }
    // Clicks, timing the press alone; returns the press's time in seconds.
    double click(benchmark::State& state) const {
        QElapsedTimer clock;
        clock.start();
        xcb_test_fake_input(input, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(input);
        await(XCB_BUTTON_PRESS);
        const double pressed = clock.nsecsElapsed() / 1e9;
        state.PauseTiming();
        xcb_test_fake_input(input, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(input);
        await(XCB_BUTTON_RELEASE);
        state.ResumeTiming();
        return pressed;
    }
    // One bare round trip between two presses, in seconds: the floor under the same load as the
    // press beside it.
    double roundTrip(benchmark::State& state) const {
        state.PauseTiming();
        QElapsedTimer clock;
        clock.start();
        sync(input);
        const double took = clock.nsecsElapsed() / 1e9;
        state.ResumeTiming();
        return took;
    }
};

double median(std::vector<double> v) {
    if (v.empty()) {
        return 0;
    }
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// Each press beside a round trip made right after it: the medians' ratio, which a busy machine
// moves less than the means of separate runs.
struct Paired {
    std::vector<double> presses;
    std::vector<double> trips;
    void add(double press, double trip) {
        presses.push_back(press);
        trips.push_back(trip);
    }
    double ratio() const {
        const double t = median(trips);
        return t > 0 ? median(presses) / t : 0;
    }
};

void BM_BareRoundTrip(benchmark::State& state) {
    Desk desk;
    if (!desk.ok) {
        state.SkipWithError("no X11 display");
        return;
    }
    QElapsedTimer clock;
    clock.start();
    for (auto _ : state) {
        Desk::sync(desk.input);
    }
    bareSeconds = meanSeconds(state, clock);
}

void BM_PressWithoutGuard(benchmark::State& state) {
    application();
    Desk desk;
    if (!desk.ok) {
        state.SkipWithError("no X11 display");
        return;
    }
    double pressed = 0;
    Paired paired;
    for (auto _ : state) {
        const double press = desk.click(state);
        pressed += press;
        paired.add(press, desk.roundTrip(state));
    }
    unguardedSeconds = state.iterations() ? pressed / double(state.iterations()) : 0;
    state.counters["median_x_paired_bare"] = paired.ratio();
}

// A press held by the guard over the window and replayed to it: decided on the guard's own
// thread by the published rules (`published`, as the walkthrough gives them), else asked on this
// (GUI) thread.
void guardedPress(benchmark::State& state, bool published, std::chrono::microseconds drawing = {}) {
    application();
    Desk desk;
    desk.drawing = drawing;
    if (!desk.ok) {
        state.SkipWithError("no X11 display");
        return;
    }
    X11PointerPressGuard guard;
    int asked = 0;
    guard.setHandlers({[&](const PointerPress&) {
                           ++asked;
                           return true;
                       },
                       nullptr});
    if (published) {
        // The window's place among other places, as the walkthrough's rules hold a few.
        auto rules = std::make_shared<PointerPressRules>();
        rules->goOn = {{900, 20, 480, 40}, {500, 500, 250, 90}, {0, 0, 200, 200}};
        guard.publish(std::move(rules));
    }
    if (!guard.grab(true)) {
        state.SkipWithError(("the guard was refused: " + guard.lastError()).c_str());
        return;
    }
    double pressed = 0;
    Paired paired;
    for (auto _ : state) {
        const double press = desk.click(state);
        pressed += press;
        paired.add(press, desk.roundTrip(state));
    }
    guard.ungrab();
    state.counters["median_x_paired_bare"] = paired.ratio();
    const double guarded = state.iterations() ? pressed / double(state.iterations()) : 0;
    if (bareSeconds > 0) {
        // The whole press, and what the guard adds to a press without it, in round trips.
        state.counters["x_bare"] = guarded / bareSeconds;
        state.counters["added_x_bare"] = (guarded - unguardedSeconds) / bareSeconds;
    }
    state.counters["askedGUI"] = asked;
    state.counters["timedOut"] = guard.timedOut();
    if (published) {
        state.counters["goal_x_bare"] = goal;
    }
}

// What the walkthrough does: the rules published, each press decided on the guard's thread.
void BM_PressDecidedOnTheGuardsThreadAndReplayed(benchmark::State& state) {
    guardedPress(state, true);
}

// For comparison: no rules published, each press asked on the GUI thread, as the guard does
// while the rules are worked out again after a change.
void BM_PressAskedOnTheGuiThreadAndReplayed(benchmark::State& state) {
    guardedPress(state, false);
}

// The same two while the GUI thread draws, 4 ms of each turn of its loop.
constexpr std::chrono::microseconds aFrame{4000};
void BM_PressDecidedOnTheGuardsThreadWhileTheGuiDraws(benchmark::State& state) {
    guardedPress(state, true, aFrame);
}
void BM_PressAskedOnTheGuiThreadWhileItDraws(benchmark::State& state) {
    guardedPress(state, false, aFrame);
}

} // namespace

BENCHMARK(BM_BareRoundTrip)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PressWithoutGuard)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(BM_PressDecidedOnTheGuardsThreadAndReplayed)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(200);
BENCHMARK(BM_PressAskedOnTheGuiThreadAndReplayed)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(BM_PressDecidedOnTheGuardsThreadWhileTheGuiDraws)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(100);
BENCHMARK(BM_PressAskedOnTheGuiThreadWhileItDraws)->Unit(benchmark::kMicrosecond)->Iterations(100);
BENCHMARK_MAIN();
