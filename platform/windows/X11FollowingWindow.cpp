#include "platform/windows/DisplayScreens.h"
#include "platform/windows/FollowingWindow.h"

#include <QGuiApplication>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <xcb/xcb.h>

namespace torvane::platform::windows {

namespace {

// Frames asked for and not sent yet.
bool framesUnsent = false;

xcb_connection_t* x11Connection() {
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb")) {
        return nullptr;
    }
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The window's ancestor that is a child of the root: the frame a reparenting window manager
// put around it, or the window itself; none when the window is gone.
std::optional<xcb_window_t> topLevel(xcb_connection_t* conn, xcb_window_t window) {
    for (int depth = 0; depth < 32 && window != XCB_NONE; ++depth) {
        auto* tree = xcb_query_tree_reply(conn, xcb_query_tree(conn, window), nullptr);
        if (!tree) {
            return std::nullopt;
        }
        const xcb_window_t parent = tree->parent;
        const xcb_window_t root = tree->root;
        std::free(tree);
        if (parent == root || parent == XCB_NONE) {
            return window;
        }
        window = parent;
    }
    return std::nullopt;
}

// One restacking request. A sibling that went away meanwhile leaves the stacking as it was; the
// error is the only answer and nobody waits for it.
void stack(xcb_connection_t* conn, xcb_window_t window, std::optional<xcb_window_t> sibling) {
    if (sibling) {
        const std::uint32_t values[] = {*sibling, XCB_STACK_MODE_ABOVE};
        xcb_discard_reply(conn, xcb_configure_window_checked(conn, window,
                                                             XCB_CONFIG_WINDOW_SIBLING |
                                                                 XCB_CONFIG_WINDOW_STACK_MODE,
                                                             values)
                                    .sequence);
    } else {
        const std::uint32_t values[] = {XCB_STACK_MODE_ABOVE};
        xcb_configure_window(conn, window, XCB_CONFIG_WINDOW_STACK_MODE, values);
    }
    xcb_flush(conn);
}

} // namespace

bool orderAbove(QWindow& window, std::optional<std::uint32_t> other) {
    auto* conn = x11Connection();
    if (!conn || !window.handle()) {
        if (!other) {
            window.raise();
        }
        return true;
    }
    const auto self = xcb_window_t(window.winId());
    if (!other) {
        stack(conn, self, std::nullopt);
        return true;
    }
    const auto frame = topLevel(conn, xcb_window_t(*other));
    if (!frame) {
        return false;
    }
    if (*frame != self) {
        stack(conn, self, *frame);
    }
    return true;
}

void orderAbove(QWindow& window, QWindow& sibling) {
    auto* conn = x11Connection();
    if (!conn || !window.handle() || !sibling.handle() || &window == &sibling) {
        return;
    }
    stack(conn, xcb_window_t(window.winId()), xcb_window_t(sibling.winId()));
}

void requestFrame(QWindow& window, const QRect& frame) {
    auto* conn = x11Connection();
    if (!conn || !window.handle()) {
        window.setGeometry(frame);
        return;
    }
    // The display's pixels, as the toolkit would ask for them: scaled about the origin of the
    // screen the frame lies on.
    const QRectF pixels = pixelsFromPoints(QRectF(frame));
    const std::uint32_t values[] = {std::uint32_t(std::int32_t(std::lround(pixels.x()))),
                                    std::uint32_t(std::int32_t(std::lround(pixels.y()))),
                                    std::uint32_t(std::max(1L, std::lround(pixels.width()))),
                                    std::uint32_t(std::max(1L, std::lround(pixels.height())))};
    xcb_configure_window(conn, xcb_window_t(window.winId()),
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    framesUnsent = true;
}

void flushFrameRequests() {
    if (!framesUnsent) {
        return;
    }
    framesUnsent = false;
    if (auto* conn = x11Connection()) {
        xcb_flush(conn);
    }
}

void moveToFront(QWindow& window, QPoint origin) {
    auto* conn = x11Connection();
    if (!conn || !window.handle()) {
        window.setPosition(origin);
        return;
    }
    const std::uint32_t values[] = {std::uint32_t(std::int32_t(origin.x())),
                                    std::uint32_t(std::int32_t(origin.y())), XCB_STACK_MODE_ABOVE};
    xcb_configure_window(conn, xcb_window_t(window.winId()),
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_STACK_MODE,
                         values);
    xcb_flush(conn);
}

} // namespace torvane::platform::windows
