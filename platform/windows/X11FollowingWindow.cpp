#include "platform/windows/FollowingWindow.h"

#include <QGuiApplication>
#include <QWindow>
#include <xcb/xcb.h>

namespace torvane::platform::windows {

namespace {

xcb_connection_t* x11Connection() {
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb")) {
        return nullptr;
    }
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

} // namespace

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
