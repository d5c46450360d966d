#pragma once
// One wait of a reader thread that others wake (a synchronous grab's, the active window's): for
// the display's events, for the thread's stop or wake descriptor, or until a grab's pending
// decision's deadline, after which the caller answers the held event itself.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <optional>
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace torvane::platform::input {

// False once the thread is to end: it was asked to stop, or the wait itself failed.
inline bool waitForGrabEvents(xcb_connection_t* conn, int stopFd, int wakeFd,
                              std::optional<std::chrono::steady_clock::time_point> deadline) {
    int timeout = -1;
    if (deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            *deadline - std::chrono::steady_clock::now());
        timeout = int(std::max<std::int64_t>(0, left.count() + 1));
    }
    pollfd fds[3] = {
        {xcb_get_file_descriptor(conn), POLLIN, 0}, {stopFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    if (::poll(fds, 3, timeout) < 0 && errno != EINTR) {
        return false;
    }
    if (fds[1].revents & POLLIN) {
        return false;
    }
    if (fds[2].revents & POLLIN) {
        std::uint64_t n = 0;
        [[maybe_unused]] auto r = ::read(wakeFd, &n, sizeof n);
    }
    return true;
}

} // namespace torvane::platform::input
