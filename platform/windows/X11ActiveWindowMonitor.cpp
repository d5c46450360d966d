#include "platform/windows/ActiveWindowMonitor.h"
#include "platform/windows/XcbSupport.h"

#include <QLoggingCategory>
#include <cstring>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcActiveWindow, "torvane.windows.active")

namespace torvane::platform::windows {

using xcb::Reply;

struct X11ActiveWindowMonitor::Impl {
    std::string display;
    std::mutex mutex; // guards the connection's set-up, `last` and the thread
    xcb_connection_t* conn = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t activeAtom = XCB_NONE;
    xcb_atom_t pidAtom = XCB_NONE;
    xcb_atom_t nameAtom = XCB_NONE;
    int stopFd = -1;
    std::thread thread;
    ActiveWindow last;
    // Titles are followed: the active window's property changes are selected. Set once.
    bool titles = false;

    ~Impl() { xcb::endReader(thread, stopFd, conn); }

    // Connects on first use; false when the display cannot be opened.
    bool connect() {
        if (conn) {
            return !xcb_connection_has_error(conn);
        }
        conn = xcb::connectDisplay(display, &root);
        if (xcb_connection_has_error(conn)) {
            return false;
        }
        auto intern = [&](const char* name) {
            Reply r(xcb_intern_atom_reply(
                conn, xcb_intern_atom(conn, 0, std::uint16_t(std::strlen(name)), name), nullptr));
            return r ? r->atom : xcb_atom_t(XCB_NONE);
        };
        activeAtom = intern("_NET_ACTIVE_WINDOW");
        pidAtom = intern("_NET_WM_PID");
        nameAtom = intern("_NET_WM_NAME");
        return true;
    }

    // Hears `window`'s property changes, or no longer; none does nothing. A window that has
    // gone answers with an error, which the reader drops.
    void select(std::optional<std::uint32_t> window, bool on) {
        if (!window) {
            return;
        }
        const std::uint32_t mask = on ? XCB_EVENT_MASK_PROPERTY_CHANGE : XCB_EVENT_MASK_NO_EVENT;
        xcb_change_window_attributes(conn, *window, XCB_CW_EVENT_MASK, &mask);
    }

    std::optional<std::uint32_t> cardinal(xcb_window_t window, xcb_atom_t property,
                                          xcb_atom_t type) const {
        Reply r(xcb_get_property_reply(
            conn, xcb_get_property(conn, 0, window, property, type, 0, 1), nullptr));
        if (!r || r->format != 32 || xcb_get_property_value_length(r.p) < 4) {
            return std::nullopt;
        }
        return *static_cast<const std::uint32_t*>(xcb_get_property_value(r.p));
    }

    ActiveWindow read() const {
        ActiveWindow a;
        auto window = cardinal(root, activeAtom, XCB_ATOM_WINDOW);
        if (!window || *window == XCB_NONE) {
            return a;
        }
        a.window = *window;
        if (auto pid = cardinal(*window, pidAtom, XCB_ATOM_CARDINAL); pid && *pid > 0) {
            a.pid = ax::ProcessID(*pid);
        }
        return a;
    }

    void run(const X11ActiveWindowMonitor& monitor) {
        for (;;) {
            while (auto* event = xcb_poll_for_event(conn)) {
                if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) {
                    free(event);
                    continue;
                }
                const auto* property = reinterpret_cast<xcb_property_notify_event_t*>(event);
                const bool changed = property->window == root && property->atom == activeAtom;
                const bool titled =
                    property->window != root &&
                    (property->atom == nameAtom || property->atom == XCB_ATOM_WM_NAME);
                const auto window = property->window;
                free(event);
                if (titled) {
                    bool active;
                    {
                        std::lock_guard lock(mutex);
                        active = titles && last.window == window;
                    }
                    if (active) {
                        monitor.notifyTitle();
                    }
                    continue;
                }
                if (!changed) {
                    continue;
                }
                const auto now = read();
                {
                    std::lock_guard lock(mutex);
                    if (now == last) {
                        continue;
                    }
                    if (titles) {
                        // The titles of the window that was active no longer matter.
                        select(last.window, false);
                        select(now.window, true);
                        xcb_flush(conn);
                    }
                    last = now;
                }
                monitor.notify(now);
            }
            if (xcb_connection_has_error(conn)) {
                qCWarning(lcActiveWindow) << "the display closed; the active window is no longer "
                                             "followed";
                return;
            }
            if (!xcb::waitForEvents(conn, stopFd)) {
                return;
            }
        }
    }
};

X11ActiveWindowMonitor::X11ActiveWindowMonitor(std::string display)
    : impl_(std::make_unique<Impl>()) {
    impl_->display = std::move(display);
}

X11ActiveWindowMonitor::~X11ActiveWindowMonitor() = default;

ActiveWindow X11ActiveWindowMonitor::current() const {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->connect()) {
        return {};
    }
    return impl_->read();
}

void X11ActiveWindowMonitor::listen() const {
    std::lock_guard lock(impl_->mutex);
    if (impl_->thread.joinable() || !impl_->connect()) {
        return;
    }
    impl_->stopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (impl_->stopFd < 0) {
        return;
    }
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(impl_->conn, impl_->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(impl_->conn);
    impl_->last = impl_->read();
    auto* impl = impl_.get();
    impl_->thread = std::thread([impl, this] {
        pthread_setname_np(pthread_self(), "active-window");
        impl->run(*this);
    });
}

void X11ActiveWindowMonitor::listenForTitles() const {
    // Titles are heard by the reader thread, which the first observer of the active window
    // starts; a title observer with no other observer starts it too.
    listen();
    std::lock_guard lock(impl_->mutex);
    if (impl_->titles || !impl_->thread.joinable()) {
        return;
    }
    impl_->titles = true;
    impl_->select(impl_->last.window, true);
    xcb_flush(impl_->conn);
}

} // namespace torvane::platform::windows
