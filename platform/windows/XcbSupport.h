#pragma once
// Small pieces the xcb backends share: owning a reply, finding a window's top level, and
// asking the window manager.

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <xcb/xcb.h>

namespace torvane::platform::xcb {

// Connects to `display` (DISPLAY when empty) and finds its screen's root window. The connection
// is returned also when it failed (xcb_connection_has_error tells), for the caller to close.
inline xcb_connection_t* connectDisplay(const std::string& display, xcb_window_t* root) {
    int screenNumber = 0;
    auto* conn = xcb_connect(display.empty() ? nullptr : display.c_str(), &screenNumber);
    if (xcb_connection_has_error(conn)) {
        return conn;
    }
    auto it = xcb_setup_roots_iterator(xcb_get_setup(conn));
    for (int i = 0; i < screenNumber && it.rem; ++i) {
        xcb_screen_next(&it);
    }
    *root = it.data->root;
    return conn;
}

// Ends a reader thread (signalling `stopFd`, which waitForEvents watches), then closes the
// signal and the connection; each may be missing.
inline void endReader(std::thread& thread, int stopFd, xcb_connection_t* conn) {
    if (thread.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(stopFd, &one, sizeof one);
        thread.join();
    }
    if (stopFd >= 0) {
        ::close(stopFd);
    }
    if (conn) {
        xcb_disconnect(conn);
    }
}

// Waits until the connection has something to read or `stopFd` is signalled; false when the
// reading thread is to end (signalled, or waiting failed).
inline bool waitForEvents(xcb_connection_t* conn, int stopFd) {
    pollfd fds[2] = {{xcb_get_file_descriptor(conn), POLLIN, 0}, {stopFd, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) {
        return false;
    }
    return !(fds[1].revents & POLLIN);
}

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
