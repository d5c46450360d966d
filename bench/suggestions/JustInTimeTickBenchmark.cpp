// One tick of the just-in-time watcher on the test desktop (run through scripts/bench.sh, which
// starts one) while our test app's window is in front and not yet due for a check: the app in
// front, its window and title, the title normalised and compared. Timed beside a bare read of
// the active window and its title on a connection of the benchmark's own (goal: within 3 times
// the bare read).

#include "Torvane/suggestions/JustInTimeWatcher.h"
#include "platform/desktop/DesktopBackends.h"
#include "tests/desktop/PeerApp.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

using namespace torvane;
using suggestions::JustInTimeWatcher;
using torvane::testing::PeerApp;
using torvane::testing::waitUntil;

namespace {

constexpr double goal = 3.0;

// The bare read: _NET_ACTIVE_WINDOW of the root, then that window's _NET_WM_NAME.
struct BareRead {
    BareRead() {
        conn = xcb_connect(nullptr, nullptr);
        root = xcb_setup_roots_iterator(xcb_get_setup(conn)).data->root;
        active = atom("_NET_ACTIVE_WINDOW");
        name = atom("_NET_WM_NAME");
        utf8 = atom("UTF8_STRING");
    }
    ~BareRead() { xcb_disconnect(conn); }
    xcb_atom_t atom(const char* text) {
        auto* r = xcb_intern_atom_reply(
            conn, xcb_intern_atom(conn, 0, std::uint16_t(std::strlen(text)), text), nullptr);
        const auto a = r ? r->atom : xcb_atom_t(XCB_NONE);
        std::free(r);
        return a;
    }
    std::string read() {
        auto* w = xcb_get_property_reply(
            conn, xcb_get_property(conn, 0, root, active, XCB_ATOM_WINDOW, 0, 1), nullptr);
        xcb_window_t window = 0;
        if (w && xcb_get_property_value_length(w) == 4) {
            window = *static_cast<xcb_window_t*>(xcb_get_property_value(w));
        }
        std::free(w);
        auto* t = xcb_get_property_reply(
            conn, xcb_get_property(conn, 0, window, name, utf8, 0, 1024), nullptr);
        std::string title;
        if (t) {
            title.assign(static_cast<const char*>(xcb_get_property_value(t)),
                         std::size_t(xcb_get_property_value_length(t)));
        }
        std::free(t);
        return title;
    }

    xcb_connection_t* conn = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t active = XCB_NONE, name = XCB_NONE, utf8 = XCB_NONE;
};

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

JustInTimeWatcher* watcher = nullptr;
BareRead* bare = nullptr;
std::string expected;

void tickBesideABareRead(benchmark::State& state) {
    Seconds work{}, read{};
    std::int64_t n = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        watcher->watch();
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(bare->read());
        const auto t2 = Clock::now();
        work += t1 - t0;
        read += t2 - t1;
        ++n;
    }
    if (!watcher->front() || watcher->front()->window.title != expected) {
        state.SkipWithError("the tick did not follow the test app's window");
    }
    state.counters["tick_us"] = work.count() * 1e6 / double(n);
    state.counters["bare_us"] = read.count() * 1e6 / double(n);
    state.counters["ratio"] = work.count() / read.count();
    state.counters["goal"] = goal;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!torvane::testing::onTestDesktop() || !platform::desktopBackends().frontWindows) {
        std::fprintf(stderr, "run this benchmark on the test desktop (scripts/bench.sh)\n");
        return 1;
    }
    auto editor = PeerApp::startTestApp(
        {"--title", "\u25cf Quarterly report 12 draft", "--size", "600x400", "--pos", "40,40"});
    expected = "Quarterly report draft";
    JustInTimeWatcher::Dependencies d;
    d.timers = std::make_shared<runtime::ManualTimerSource>();
    d.now = [] { return 0.0; }; // never due: each tick only follows the window
    JustInTimeWatcher w(std::move(d));
    w.shows = [] { return std::optional(JustInTimeWatcher::Shows::list); };
    watcher = &w;
    BareRead reader;
    bare = &reader;
    if (!waitUntil([&] {
            const auto f = w.frontWindow();
            return f && f->pid == editor.pid() && f->title == expected;
        })) {
        std::fprintf(stderr, "the test app's window never came in front\n");
        return 1;
    }
    w.watch(); // the first tick starts clean and takes the window
    benchmark::RegisterBenchmark("tick/beside_bare_read", tickBesideABareRead)
        ->Unit(benchmark::kMicrosecond)
        ->MinTime(2.0);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
