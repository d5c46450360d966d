#include "platform/windows/FollowingWindow.h"

#include <QGuiApplication>
#include <QWindow>
#include <cstdlib>
#include <string>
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

bool compositingManagerRuns() {
    auto* conn = x11Connection();
    if (!conn) {
        return false;
    }
    static const xcb_atom_t selection = [conn] {
        const std::string name = "_NET_WM_CM_S0";
        auto* reply = xcb_intern_atom_reply(
            conn, xcb_intern_atom(conn, 0, std::uint16_t(name.size()), name.data()), nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return a;
    }();
    if (selection == XCB_ATOM_NONE) {
        return false;
    }
    auto* owner =
        xcb_get_selection_owner_reply(conn, xcb_get_selection_owner(conn, selection), nullptr);
    const bool owned = owner && owner->owner != XCB_NONE;
    std::free(owner);
    return owned;
}

} // namespace torvane::platform::windows
