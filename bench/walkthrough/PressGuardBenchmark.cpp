// The walkthrough's click guard on an X11 display (run on the test desktop:
// scripts/test-desktop.sh build/bench/walkthrough_press_guard_bench): a press made through XTEST
// over a window of another connection, held by the guard, decided on the guard's own thread by
// the published rules and replayed to the window.
//
// What the goal (within 2 times a bare round trip to the server, `xcb_get_input_focus`) is set
// against is the guard's own part of the press, its decision and replay
// (`decided_replayed_x_paired_bare`): from the moment the guard's thread has read the press off
// its connection to the moment the window receives the replayed press. That path crosses the
// server once (the answer in, the replayed press out) and wakes one receiver, as a round trip
// does; each press's is paired with a round trip made right after it, and the medians compared.
// The guard's reads and answers are stamped by wrapping the xcb calls it makes, at link time, in
// this benchmark only (see the wrappers at the end): the guard the product runs pays nothing for
// it. The steps are printed: the press to the guard's read, the decision, the replay.
//
// Beside it, in the same run: the whole press, from the XTEST request to the window's receipt
// (`median_x_paired_bare`, paired the same way, and `x_bare` against the means of a tight loop
// of round trips), which also holds the fake input's way to the server and the server's way to
// the guard, the same for any guard; the same press with no guard; the least any guard on a
// synchronous grab can cost, a grab whose thread replays each press as it reads it, timed step
// by step; for comparison, the press asked on this (GUI) thread, as while no rules are
// published; and the press with no guard and both guarded ones while the GUI thread draws (4 ms
// of other work each turn).
//
// The window is read on a thread of its own that sleeps in the connection's wait, as another
// program's main loop does, and the round trip sleeps in the same wait for its reply: each side
// of the ratio includes one wake-up of its receiver. (A receiver that polls the connection in a
// loop never sleeps, and on a loaded machine it takes the processor the server needs to deliver
// to it: the presses then measured up to 10 times a round trip with no guard at all.)

#include "bench/BenchApplication.h"
#include "platform/input/PointerPressGuard.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <numeric>
#include <thread>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

using torvane::platform::input::PointerPress;
using torvane::platform::input::PointerPressRules;
using torvane::platform::input::X11PointerPressGuard;

namespace {

constexpr double goal = 2.0;
using Clock = std::chrono::steady_clock;

// The means of the earlier benchmarks of the run, in seconds, for the ratios of the later ones;
// and the paired ratios of the press without a guard and of the floor's grab.
double bareSeconds = 0;
double unguardedSeconds = 0;
double unguardedRatio = 0;
double unguardedDrawingRatio = 0;
double floorRatio = 0;
// The floor's grab's own part of a press, from its read to the window's receipt, paired.
double floorReadToWindowRatio = 0;

double meanSeconds(const benchmark::State& state, const QElapsedTimer& clock) {
    return state.iterations() ? clock.nsecsElapsed() / 1e9 / double(state.iterations()) : 0;
}

double secondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}
double secondsBetween(Clock::rep from, Clock::rep to) {
    return std::chrono::duration<double>(Clock::duration(to - from)).count();
}

// Stamped by the wrappers below on the thread that makes the call: the last press read off a
// connection, and the last answer to a held press.
std::atomic<Clock::rep> pressReadAt{0};
std::atomic<Clock::rep> answeredAt{0};

QCoreApplication& application() {
    return torvane::bench::coreApplication("walkthrough-press-guard-bench");
}

void sync(xcb_connection_t* c) {
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

// Ends the thread that waits on the connection which made `window`: a message sent to no one in
// particular goes to the window's maker.
void sendEnd(xcb_connection_t* via, xcb_window_t window) {
    xcb_client_message_event_t end{};
    end.response_type = XCB_CLIENT_MESSAGE;
    end.format = 32;
    end.window = window;
    xcb_send_event(via, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&end));
    xcb_flush(via);
}

// A window under the pointer that receives the presses, on a connection read by a thread of its
// own, and the XTEST connection that makes them.
struct Desk {
    xcb_connection_t* input = xcb_connect(nullptr, nullptr);
    xcb_connection_t* target = xcb_connect(nullptr, nullptr);
    xcb_window_t window = 0;
    bool ok = false;
    // A GUI thread that draws: each turn of its loop does this long of other work first.
    std::chrono::microseconds drawing{0};

    // Counted and stamped by the window's thread; the GUI thread is woken at each.
    std::atomic<int> presses{0};
    std::atomic<int> releases{0};
    std::atomic<Clock::rep> pressedAt{0};
    QAbstractEventDispatcher* gui = nullptr;
    std::thread reader;

    Desk() {
        if (xcb_connection_has_error(input) || xcb_connection_has_error(target)) {
            return;
        }
        gui = application().eventDispatcher();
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
        reader = std::thread([this] { read(); });
        ok = true;
    }
    ~Desk() {
        if (reader.joinable()) {
            sendEnd(input, window);
            reader.join();
        }
        xcb_disconnect(input);
        xcb_disconnect(target);
    }

    void read() {
        while (auto* e = xcb_wait_for_event(target)) {
            const std::uint8_t type = e->response_type & 0x7f;
            free(e);
            if (type == XCB_BUTTON_PRESS) {
                pressedAt = Clock::now().time_since_epoch().count();
                ++presses;
            } else if (type == XCB_BUTTON_RELEASE) {
                ++releases;
            } else if (type == XCB_CLIENT_MESSAGE) {
                return;
            } else {
                continue;
            }
            gui->wakeUp();
        }
    }

    // Runs the GUI thread until `count` reaches `want`: at rest it sleeps in its event loop; while
    // it draws, each turn is `drawing` of other work, then its queue.
    void await(const std::atomic<int>& count, int want) const {
        while (count < want) {
            if (drawing.count() == 0) {
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                continue;
            }
            QElapsedTimer busy;
            busy.start();
            while (busy.nsecsElapsed() < drawing.count() * 1000) {
            }
            QCoreApplication::processEvents();
        }
    }
    // Clicks, timing the press alone, to its receipt by the window; returns it in seconds.
    double click(benchmark::State& state) const {
        const int pressed = presses + 1;
        const int released = releases + 1;
        const auto start = Clock::now();
        xcb_test_fake_input(input, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(input);
        await(presses, pressed);
        const double took =
            secondsBetween(start, Clock::time_point(Clock::duration(pressedAt.load())));
        state.PauseTiming();
        xcb_test_fake_input(input, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(input);
        await(releases, released);
        state.ResumeTiming();
        return took;
    }
    // One bare round trip between two presses, in seconds: the floor under the same load as the
    // press beside it.
    double roundTrip(benchmark::State& state) const {
        state.PauseTiming();
        const auto start = Clock::now();
        sync(input);
        const double took = secondsBetween(start, Clock::now());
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
    // Both medians, in microseconds.
    void print(benchmark::State& state) const {
        state.counters["press_us"] = median(presses) * 1e6;
        state.counters["paired_bare_us"] = median(trips) * 1e6;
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
        sync(desk.input);
    }
    bareSeconds = meanSeconds(state, clock);
}

// A press with no guard, at rest or while the GUI thread draws `drawing` of each turn; returns
// its paired ratio.
double unguardedPress(benchmark::State& state, std::chrono::microseconds drawing) {
    Desk desk;
    desk.drawing = drawing;
    if (!desk.ok) {
        state.SkipWithError("no X11 display");
        return 0;
    }
    double pressed = 0;
    Paired paired;
    for (auto _ : state) {
        const double press = desk.click(state);
        pressed += press;
        paired.add(press, desk.roundTrip(state));
    }
    if (drawing.count() == 0) {
        unguardedSeconds = state.iterations() ? pressed / double(state.iterations()) : 0;
    }
    const double ratio = paired.ratio();
    state.counters["median_x_paired_bare"] = ratio;
    paired.print(state);
    return ratio;
}

void BM_PressWithoutGuard(benchmark::State& state) {
    unguardedRatio = unguardedPress(state, {});
}

// The GUI thread's drawing in the benchmarks that draw: 4 ms of each turn of its loop.
constexpr std::chrono::microseconds aFrame{4000};

// The same while the GUI thread draws: the floor of the guarded presses while it draws, whose
// receiver (and, with a guard, the guard's thread) wakes beside a busy thread of this process.
void BM_PressWithoutGuardWhileTheGuiDraws(benchmark::State& state) {
    unguardedDrawingRatio = unguardedPress(state, aFrame);
}

// The least a guard on a synchronous grab can cost: the press crosses the server to the grab's
// connection, whose thread sleeps in its wait, reads it and replays it at once, and crosses the
// server again to the window. Each step's median is printed, in microseconds.
void BM_PressReplayedByABareGrab(benchmark::State& state) {
    Desk desk;
    xcb_connection_t* grab = xcb_connect(nullptr, nullptr);
    if (!desk.ok || xcb_connection_has_error(grab)) {
        xcb_disconnect(grab);
        state.SkipWithError("no X11 display");
        return;
    }
    auto* screen = xcb_setup_roots_iterator(xcb_get_setup(grab)).data;
    const xcb_window_t root = screen->root;
    // Unmapped: only for the message that ends the grab's thread.
    const xcb_window_t mailbox = xcb_generate_id(grab);
    xcb_create_window(grab, 0, mailbox, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      screen->root_visual, 0, nullptr);
    xcb_grab_button(grab, 0, root, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE,
                    XCB_GRAB_MODE_SYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, 1,
                    XCB_MOD_MASK_ANY);
    sync(grab);
    std::atomic<Clock::rep> readAt{0};
    std::atomic<Clock::rep> replayedAt{0};
    std::thread replaying([&] {
        while (auto* e = xcb_wait_for_event(grab)) {
            const std::uint8_t type = e->response_type & 0x7f;
            free(e);
            if (type == XCB_BUTTON_PRESS) {
                readAt = Clock::now().time_since_epoch().count();
                xcb_allow_events(grab, XCB_ALLOW_REPLAY_POINTER, XCB_CURRENT_TIME);
                xcb_flush(grab);
                replayedAt = Clock::now().time_since_epoch().count();
            } else if (type == XCB_CLIENT_MESSAGE) {
                return;
            }
        }
    });
    std::vector<double> toGrab;
    std::vector<double> inGrab;
    std::vector<double> toWindow;
    Paired paired;
    Paired readToWindow;
    for (auto _ : state) {
        const auto start = Clock::now().time_since_epoch().count();
        const double press = desk.click(state);
        const auto read = readAt.load();
        const auto replayed = replayedAt.load();
        const auto received = desk.pressedAt.load();
        toGrab.push_back(double(read - start));
        inGrab.push_back(double(replayed - read));
        toWindow.push_back(double(received - replayed));
        const double trip = desk.roundTrip(state);
        paired.add(press, trip);
        readToWindow.add(secondsBetween(read, received), trip);
    }
    sendEnd(desk.input, mailbox);
    replaying.join();
    xcb_disconnect(grab);
    const double toMicroseconds = 1e6 * std::chrono::duration<double>(Clock::duration(1)).count();
    floorRatio = paired.ratio();
    state.counters["median_x_paired_bare"] = floorRatio;
    // The grab's own part, from its read of the press to the window's receipt of the replay.
    floorReadToWindowRatio = readToWindow.ratio();
    state.counters["read_to_window_x_paired_bare"] = floorReadToWindowRatio;
    paired.print(state);
    state.counters["step1_to_grab_us"] = median(toGrab) * toMicroseconds;
    state.counters["step2_in_grab_us"] = median(inGrab) * toMicroseconds;
    state.counters["step3_to_window_us"] = median(toWindow) * toMicroseconds;
}

// A press held by the guard over the window and replayed to it: decided on the guard's own
// thread by the published rules (`published`, as the walkthrough gives them), else asked on this
// (GUI) thread.
void guardedPress(benchmark::State& state, bool published, std::chrono::microseconds drawing = {}) {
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
    // The guard's own part of each press, from its read to the window's receipt, beside the same
    // round trip; and its two steps, in seconds: the decision, from the read to the answer, and
    // the replay, from the answer to the receipt. Presses the wrappers missed are counted.
    Paired decidedAndReplayed;
    std::vector<double> toGuard;
    std::vector<double> deciding;
    std::vector<double> replaying;
    int unstamped = 0;
    for (auto _ : state) {
        pressReadAt = 0;
        answeredAt = 0;
        const auto start = Clock::now().time_since_epoch().count();
        const double press = desk.click(state);
        const auto read = pressReadAt.load();
        const auto answered = answeredAt.load();
        const auto received = desk.pressedAt.load();
        pressed += press;
        const double trip = desk.roundTrip(state);
        paired.add(press, trip);
        if (read == 0 || answered < read || received < answered) {
            ++unstamped;
            continue;
        }
        decidedAndReplayed.add(secondsBetween(read, received), trip);
        toGuard.push_back(secondsBetween(start, read));
        deciding.push_back(secondsBetween(read, answered));
        replaying.push_back(secondsBetween(answered, received));
    }
    guard.ungrab();
    if (decidedAndReplayed.presses.empty()) {
        // The wrappers never ran (the guard built apart from this program, say): no figure
        // rather than a zero that would read as within the goal.
        state.SkipWithError("the guard's reads and answers were not stamped");
        return;
    }
    const double ratio = paired.ratio();
    state.counters["median_x_paired_bare"] = ratio;
    paired.print(state);
    state.counters["decided_replayed_x_paired_bare"] = decidedAndReplayed.ratio();
    state.counters["decided_replayed_us"] = median(decidedAndReplayed.presses) * 1e6;
    state.counters["step1_to_guard_us"] = median(toGuard) * 1e6;
    state.counters["step2_decision_us"] = median(deciding) * 1e6;
    state.counters["step3_replay_us"] = median(replaying) * 1e6;
    state.counters["unstamped"] = unstamped;
    // Beside it, the same part of the floor's grab, and the whole press without a guard (while
    // the GUI thread draws as here) and through the floor's grab.
    state.counters["floor_read_to_window_x_paired_bare"] = floorReadToWindowRatio;
    state.counters["unguarded_median_x_paired_bare"] =
        drawing.count() ? unguardedDrawingRatio : unguardedRatio;
    state.counters["floor_median_x_paired_bare"] = floorRatio;
    const double guarded = state.iterations() ? pressed / double(state.iterations()) : 0;
    if (bareSeconds > 0) {
        // The whole press, and what the guard adds to a press without it, in round trips.
        state.counters["x_bare"] = guarded / bareSeconds;
        state.counters["added_x_bare"] = (guarded - unguardedSeconds) / bareSeconds;
        // The guard's own part against the same tight loop's mean. Back-to-back round trips keep
        // the client and the server waking each other at once, which a lone press never has:
        // the paired figure above is the one set against the goal; this one is printed beside.
        const auto& own = decidedAndReplayed.presses;
        if (!own.empty()) {
            const double mean = std::accumulate(own.begin(), own.end(), 0.0) / double(own.size());
            state.counters["decided_replayed_x_bare"] = mean / bareSeconds;
        }
    }
    // The same by the paired medians: what the guard adds to the press, and what it adds to the
    // least a synchronous grab costs.
    state.counters["added_median_x_paired_bare"] = ratio - unguardedRatio;
    state.counters["over_floor_median_x_paired_bare"] = ratio - floorRatio;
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
void BM_PressDecidedOnTheGuardsThreadWhileTheGuiDraws(benchmark::State& state) {
    guardedPress(state, true, aFrame);
}
void BM_PressAskedOnTheGuiThreadWhileItDraws(benchmark::State& state) {
    guardedPress(state, false, aFrame);
}

} // namespace

// The guard reads its connection with xcb_poll_for_event (then the events that read brought,
// with xcb_poll_for_queued_event) and answers a held press with xcb_allow_events. This
// benchmark is linked with `--wrap` for those three (its CMake registration), so that the
// guard's calls, and only this program's, come here: each adds one clock reading and one atomic
// store to the press it stamps, tens of nanoseconds against the tens of microseconds timed.
extern "C" {
// NOLINTBEGIN(bugprone-reserved-identifier): the names the linker's `--wrap` gives.
xcb_generic_event_t* __real_xcb_poll_for_event(xcb_connection_t* c);
xcb_generic_event_t* __real_xcb_poll_for_queued_event(xcb_connection_t* c);
xcb_void_cookie_t __real_xcb_allow_events(xcb_connection_t* c, std::uint8_t mode,
                                          xcb_timestamp_t time);

static xcb_generic_event_t* stampedIfPress(xcb_generic_event_t* e) {
    if (e && (e->response_type & 0x7f) == XCB_BUTTON_PRESS) {
        pressReadAt = Clock::now().time_since_epoch().count();
    }
    return e;
}
xcb_generic_event_t* __wrap_xcb_poll_for_event(xcb_connection_t* c) {
    return stampedIfPress(__real_xcb_poll_for_event(c));
}
xcb_generic_event_t* __wrap_xcb_poll_for_queued_event(xcb_connection_t* c) {
    return stampedIfPress(__real_xcb_poll_for_queued_event(c));
}
xcb_void_cookie_t __wrap_xcb_allow_events(xcb_connection_t* c, std::uint8_t mode,
                                          xcb_timestamp_t time) {
    answeredAt = Clock::now().time_since_epoch().count();
    return __real_xcb_allow_events(c, mode, time);
}
// NOLINTEND(bugprone-reserved-identifier)
}

BENCHMARK(BM_BareRoundTrip)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PressWithoutGuard)->Unit(benchmark::kMicrosecond)->Iterations(300);
BENCHMARK(BM_PressWithoutGuardWhileTheGuiDraws)->Unit(benchmark::kMicrosecond)->Iterations(100);
BENCHMARK(BM_PressReplayedByABareGrab)->Unit(benchmark::kMicrosecond)->Iterations(300);
BENCHMARK(BM_PressDecidedOnTheGuardsThreadAndReplayed)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(300);
BENCHMARK(BM_PressAskedOnTheGuiThreadAndReplayed)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(BM_PressDecidedOnTheGuardsThreadWhileTheGuiDraws)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(100);
BENCHMARK(BM_PressAskedOnTheGuiThreadWhileItDraws)->Unit(benchmark::kMicrosecond)->Iterations(100);
BENCHMARK_MAIN();
