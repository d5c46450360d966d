#include "platform/windows/WindowLevel.h"

#include <QGuiApplication>
#include <QWindow>
#include <cstring>
#include <string_view>
#include <xcb/xcb.h>

namespace torvane::platform::windows {

namespace {

xcb_atom_t atom(xcb_connection_t* c, std::string_view name) {
    auto cookie = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.data());
    auto* reply = xcb_intern_atom_reply(c, cookie, nullptr);
    const xcb_atom_t out = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return out;
}

} // namespace

bool setKeptAbove(QWindow& window, bool above) {
    // Qt writes the window's state from its flags when it maps the window.
    if (window.flags().testFlag(Qt::WindowStaysOnTopHint) != above) {
        window.setFlag(Qt::WindowStaysOnTopHint, above);
    }
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) {
        return false;
    }
    if (!window.isVisible()) {
        return true;
    }
    const auto* setup = xcb_get_setup(c);
    const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
    const xcb_atom_t state = atom(c, "_NET_WM_STATE");
    const xcb_atom_t keptAbove = atom(c, "_NET_WM_STATE_ABOVE");
    if (state == XCB_ATOM_NONE || keptAbove == XCB_ATOM_NONE) {
        return false;
    }
    // The window manager's request: action (0 remove, 1 add), the state, no second state, and
    // the source "normal application".
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = static_cast<xcb_window_t>(window.winId());
    event.type = state;
    event.data.data32[0] = above ? 1 : 0;
    event.data.data32[1] = keptAbove;
    event.data.data32[2] = 0;
    event.data.data32[3] = 1;
    xcb_send_event(c, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
    return true;
}

} // namespace torvane::platform::windows
