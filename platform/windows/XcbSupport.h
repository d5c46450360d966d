#pragma once
// Small pieces the xcb backends share: owning a reply, finding a window's top level, and
// asking the window manager.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <utility>
#include <xcb/xcb.h>

namespace torvane::platform::xcb {

// Owns one reply of an xcb request (xcb hands replies out to be freed by the caller).
template <class T>
struct Reply {
    T* p = nullptr;
    explicit Reply(T* r)
        : p(r) {}
    ~Reply() { free(p); }
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    Reply(Reply&& o) noexcept
        : p(o.p) {
        o.p = nullptr;
    }
    Reply& operator=(Reply&& o) noexcept {
        std::swap(p, o.p);
        return *this;
    }
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

// The window's top-level ancestor: the window manager's frame, or the window itself; none
// when the window is gone.
inline std::optional<xcb_window_t> topLevelWindow(xcb_connection_t* conn, xcb_window_t root,
                                                  xcb_window_t window) {
    for (int depth = 0; depth < 64; ++depth) {
        Reply tree(xcb_query_tree_reply(conn, xcb_query_tree(conn, window), nullptr));
        if (!tree) {
            return std::nullopt;
        }
        if (tree->parent == root || tree->parent == XCB_NONE) {
            return window;
        }
        window = tree->parent;
    }
    return std::nullopt;
}

// Sends the window manager a request about a window (an EWMH client message to the root).
inline void sendWindowManagerMessage(xcb_connection_t* conn, xcb_window_t root, xcb_window_t window,
                                     xcb_atom_t type, std::array<std::uint32_t, 5> data) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    std::copy(data.begin(), data.end(), event.data.data32);
    xcb_send_event(conn, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(conn);
}

} // namespace torvane::platform::xcb
