// The focus guard on the test desktop (run through scripts/bench.sh, which starts one), with our
// test app as the user's app in front and a browser's window behind it:
//   - check/working: one check of the guard while the agent works (the front app read, the
//     cover check against the stacking the guard follows, and reading what the desktop queued),
//     beside limit/active_window_read: the bare _NET_ACTIVE_WINDOW read a check is built on.
//     Goal: a check within twice the bare read (counter check_over_read, limit 2).
//   - cpu/idle and cpu/working: the guard thread's processor time over three seconds of wall
//     time, in percent of one core, idle (goal under 0.5) and while the agent works (25 ms
//     checks; for comparison).

#include "Torvane/runs/FocusGuard.h"
#include "platform/clock/Clock.h"
#include "platform/focus/X11FocusDesktop.h"
#include "tests/desktop/PeerApp.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <ctime>
#include <memory>
#include <thread>
#include <xcb/xcb.h>

using namespace torvane;
using namespace torvane::platform::focus;
using torvane::testing::PeerApp;
using torvane::testing::waitUntil;

namespace {

struct Desktop {
    std::unique_ptr<PeerApp> app;
    std::unique_ptr<PeerApp> browserOwner;
    xcb_connection_t* conn = nullptr;
    double readNanoseconds = 0;
};
Desktop* desktop = nullptr;

// A window with a browser's class, owned by another process, behind the app.
void browserWindow(pid_t pid) {
    int screen = 0;
    desktop->conn = xcb_connect(nullptr, &screen);
    auto* conn = desktop->conn;
    auto it = xcb_setup_roots_iterator(xcb_get_setup(conn));
    const auto w = xcb_generate_id(conn);
    xcb_create_window(conn, XCB_COPY_FROM_PARENT, w, it.data->root, 0, 0, 800, 600, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, it.data->root_visual, 0, nullptr);
    const char windowClass[] = "google-chrome\0Google-chrome";
    xcb_change_property(conn, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        sizeof windowClass, windowClass);
    auto* atom = xcb_intern_atom_reply(conn, xcb_intern_atom(conn, 0, 11, "_NET_WM_PID"), nullptr);
    const auto owner = std::uint32_t(pid);
    xcb_change_property(conn, XCB_PROP_MODE_REPLACE, w, atom->atom, XCB_ATOM_CARDINAL, 32, 1,
                        &owner);
    free(atom);
    xcb_map_window(conn, w);
    xcb_flush(conn);
}

void activeWindowRead(benchmark::State& state) {
    std::string error;
    auto d = X11FocusDesktop::connect({}, &error);
    if (!d) {
        state.SkipWithError(error.c_str());
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(d->readActiveWindow());
    }
    desktop->readNanoseconds =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
        double(state.iterations());
}

void checkWhileWorking(benchmark::State& state) {
    std::string error;
    auto d = X11FocusDesktop::connect({}, &error);
    if (!d) {
        state.SkipWithError(error.c_str());
        return;
    }
    runtime::ManualTimerSource timers; // the check timer is armed once and never fires here
    runs::FocusGuardLogic logic(*d, timers, [] { return platform::SystemClock::shared().now(); },
                                {});
    auto pump = [&] { d->pump([&] { logic.on({}); }, [&](auto& n) { logic.heard(n); }); };
    logic.start();
    logic.on([&] { logic.acting(true); });
    pump();
    if (!logic.userApp() || logic.userApp()->pid != desktop->app->pid()) {
        state.SkipWithError("the test app is not the user's app");
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        logic.on({});
        pump();
    }
    const double check =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
        double(state.iterations());
    if (desktop->readNanoseconds > 0) {
        state.counters["check_over_read"] = check / desktop->readNanoseconds;
        state.counters["limit"] = 2;
    }
}

// The guard thread's processor time, read on that thread.
double guardCPU(runs::FocusGuard& guard) {
    double seconds = 0;
    guard.inspect([&](const runs::FocusGuardLogic&) {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        seconds = double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    });
    return seconds;
}

void guardCPUShare(benchmark::State& state, bool working) {
    std::string error;
    auto d = X11FocusDesktop::connect({}, &error);
    if (!d) {
        state.SkipWithError(error.c_str());
        return;
    }
    runs::FocusGuard guard(std::move(d), {});
    guard.setActing(working);
    constexpr double period = 3.0;
    double share = 0;
    for (auto _ : state) {
        const double before = guardCPU(guard);
        const auto start = std::chrono::steady_clock::now();
        // Wall time passes; the app's event loop runs nothing of the guard's.
        while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() <
               period) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        share = (guardCPU(guard) - before) / wall * 100;
        state.SetIterationTime(wall);
    }
    state.counters["cpu_percent"] = share;
    if (!working) {
        state.counters["limit"] = 0.5;
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Desktop d;
    desktop = &d;
    d.app = std::make_unique<PeerApp>(PeerApp::startTestApp({"--size", "900x700"}));
    d.browserOwner = std::make_unique<PeerApp>(PeerApp::start("sleep", {"600"}));
    browserWindow(d.browserOwner->pid());
    d.app->send("raise");
    d.app->waitForLine("ok raise");
    {
        auto probe = X11FocusDesktop::connect();
        if (!probe || !waitUntil([&] { return probe->frontProcess() == d.app->pid(); })) {
            std::fprintf(stderr, "the test app never came to the front\n");
            return 1;
        }
    }
    benchmark::RegisterBenchmark("limit/active_window_read", activeWindowRead);
    benchmark::RegisterBenchmark("check/working", checkWhileWorking);
    benchmark::RegisterBenchmark("cpu/idle", [](benchmark::State& s) { guardCPUShare(s, false); })
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
    benchmark::RegisterBenchmark("cpu/working", [](benchmark::State& s) { guardCPUShare(s, true); })
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    xcb_disconnect(d.conn);
    return 0;
}
