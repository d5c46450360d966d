// The glow following a window on the test desktop (run through scripts/bench.sh, which starts
// one), beside its bare baseline in the same run:
//   - glow/follow_move: what the app does when it hears that the asked window moved: the glow
//     reads the window's frame and moves its own window there (one ConfigureWindow), then one
//     round trip on the glow's connection confirms the server has done it;
//   - limit/bare_configure: one bare xcb_configure_window of a plain window and its round trip.
// The windows are the bench's own, past the window manager; the asked one is moved before each
// step, outside the timing. Limit: the glow's move within 2 x
// the bare one; the glow's requests per move are counted through its frame (it must follow
// every move: "followed" equals the moves).

#include "Torvane/insitu/ambient/InSituGlow.h"
#include "platform/windows/GlowWindow.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <xcb/xcb.h>

using namespace torvane;
using namespace torvane::insitu;
using Event = platform::windows::GlowWindow::Event;

namespace {

constexpr double limit = 2.0;
using Clock = std::chrono::steady_clock;

struct Display {
    xcb_connection_t* conn = xcb_connect(nullptr, nullptr);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn)).data;

    ~Display() { xcb_disconnect(conn); }
    void sync() const { free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr)); }
    // Past the window manager, so that a move is done when the server has it.
    xcb_window_t window(int x, int y, int w, int h) const {
        const auto id = xcb_generate_id(conn);
        const std::uint32_t overrideRedirect = 1;
        xcb_create_window(conn, XCB_COPY_FROM_PARENT, id, screen->root, std::int16_t(x),
                          std::int16_t(y), std::uint16_t(w), std::uint16_t(h), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
        xcb_map_window(conn, id);
        sync();
        return id;
    }
    void moveTo(xcb_window_t w, int x, int y) const {
        const std::uint32_t to[] = {std::uint32_t(x), std::uint32_t(y)};
        xcb_configure_window(conn, w, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, to);
        xcb_flush(conn);
    }
};

double micros(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

void BM_TheGlowFollowsAMoveBesideABareConfigure(benchmark::State& state) {
    Display x;
    if (xcb_connection_has_error(x.conn)) {
        state.SkipWithError("no display");
        return;
    }
    const auto target = x.window(200, 150, 640, 420);
    const auto bare = x.window(300, 250, 200, 100);
    auto layer = platform::windows::makeX11GlowWindow();
    if (!layer || !layer->available()) {
        state.SkipWithError("no glow layer on this display");
        return;
    }
    InSituGlow::Dependencies d;
    d.layer = layer.get();
    d.timers = std::make_shared<runtime::ManualTimerSource>();
    InSituGlow glow(d);
    glow.show(target);
    if (!glow.isShown()) {
        state.SkipWithError("the glow did not show");
        return;
    }
    Clock::duration glowTime{}, bareTime{};
    std::int64_t moves = 0, followed = 0;
    for (auto _ : state) {
        const int dx = int(moves % 40), dy = int(moves % 25);
        x.moveTo(target, 200 + dx, 150 + dy);
        x.sync();
        // The move is heard as the layer tells of it; the glow follows in one request.
        auto t0 = Clock::now();
        layer->onEvent(Event::move, target);
        const bool shown = layer->isShown(target); // a round trip after the request
        glowTime += Clock::now() - t0;
        const auto to = layer->frame(target);
        if (shown && to && glow.frame().topLeft() == to->topLeft() - QPoint(18, 18)) {
            ++followed;
        }
        t0 = Clock::now();
        x.moveTo(bare, 300 + dx, 250 + dy);
        x.sync();
        bareTime += Clock::now() - t0;
        ++moves;
    }
    glow.hide();
    const double g = micros(glowTime) / double(moves);
    const double b = micros(bareTime) / double(moves);
    state.counters["moves"] = double(moves);
    state.counters["followed"] = double(followed);
    state.counters["glow_us"] = g;
    state.counters["bare_us"] = b;
    state.counters["ratio"] = g / b;
    state.counters["ratio_limit"] = limit;
    xcb_destroy_window(x.conn, target);
    xcb_destroy_window(x.conn, bare);
    x.sync();
}
BENCHMARK(BM_TheGlowFollowsAMoveBesideABareConfigure)->Iterations(2000);

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
