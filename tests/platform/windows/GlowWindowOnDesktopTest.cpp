// The glow's layer on the test desktop's display: what happens to the window it watches is heard
// whatever the layer sent meanwhile. Sending a request may read the socket (xcb reads what came
// while it waits to write), and an event read so sits in the connection's queue, which the
// socket no longer announces.

#include "platform/windows/GlowWindow.h"
#include "platform/windows/XcbSupport.h"
#include "tests/desktop/PeerApp.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace torvane::platform::windows;
namespace xcb = torvane::platform::xcb;
using torvane::testing::waitWithEvents;

namespace {

TEST(GlowWindowOnDesktop, AMoveIsHeardWhateverTheLayerSentAfterIt) {
    xcb_window_t root = 0;
    auto* conn = xcb::connectDisplay({}, &root);
    ASSERT_FALSE(xcb_connection_has_error(conn));
    // The watched window: override-redirect, so that it is its own top-level frame.
    const auto window = xcb_generate_id(conn);
    const std::uint32_t values[] = {1};
    xcb_create_window(conn, XCB_COPY_FROM_PARENT, window, root, 100, 100, 200, 120, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT,
                      values);
    xcb_map_window(conn, window);
    const auto sync = [&] {
        std::free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr));
    };
    sync();

    auto layer = makeX11GlowWindow();
    ASSERT_TRUE(layer && layer->available());
    ASSERT_TRUE(layer->create());
    std::vector<GlowWindow::Event> heard;
    layer->onEvent = [&](GlowWindow::Event event, std::uint32_t) { heard.push_back(event); };
    layer->watch(window);
    QCoreApplication::processEvents();

    // What the glow sends without waiting for an answer: its pulse, a move, a hide.
    const std::vector<std::pair<std::string, std::function<void()>>> sends = {
        {"an opacity", [&] { layer->setOpacity(0.5); }},
        {"a move of its own", [&] { layer->moveTo(QPoint(10, 10)); }},
        {"a hide", [&] { layer->unmap(); }},
    };
    int x = 100;
    for (const auto& [what, send] : sends) {
        heard.clear();
        x += 20;
        const std::uint32_t to[] = {std::uint32_t(x), 100};
        xcb_configure_window(conn, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, to);
        // Answered, the move has been made and its event sent to the layer's socket.
        sync();
        send();
        // Told as a move, measured from where the window was when the watch began.
        EXPECT_TRUE(waitWithEvents(
            [&] {
                return std::find(heard.begin(), heard.end(), GlowWindow::Event::move) !=
                       heard.end();
            },
            std::chrono::seconds(5)))
            << "the move was not heard after " << what;
    }
    layer.reset();
    xcb_destroy_window(conn, window);
    xcb_disconnect(conn);
}

} // namespace
