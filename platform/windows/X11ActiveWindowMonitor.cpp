#include "platform/input/X11GrabWait.h"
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
    std::mutex mutex; // guards the connections' set-up, `last`, `titles` and the thread
    // Answers current(), on any thread.
    xcb_connection_t* conn = nullptr;
    // The reader's own, used on its thread alone once it runs: xcb reads whatever has arrived
    // while it waits for any reply or sends any request, and queues the events among it where
    // only xcb_poll_for_event finds them. A caller's request on the reader's connection could
    // so take an event from under the reader's poll(), which would then sleep on with the
    // change unheard until the next one arrived.
    xcb_connection_t* events = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t activeAtom = XCB_NONE;
    xcb_atom_t pidAtom = XCB_NONE;
    xcb_atom_t nameAtom = XCB_NONE;
    int stopFd = -1;
    // Wakes the reader after another thread selected titles on its connection: that request
    // may have taken in events the reader's poll() will not see.
    int wakeFd = -1;
    std::thread thread;
    ActiveWindow last;
    // Titles are followed: the active window's property changes are selected. Set once.
    bool titles = false;

    ~Impl() {
        xcb::endReader(thread, stopFd, events);
        if (wakeFd >= 0) {
            ::close(wakeFd);
        }
        if (conn) {
            xcb_disconnect(conn);
        }
    }

    // Connects on first use; false when the display cannot be opened.
    bool connect() {
        if (conn) {
            return !xcb_connection_has_error(conn);
        }
        conn = xcb::connectDisplay(display, &root);
        if (xcb_connection_has_error(conn)) {
            return false;
        }
        const auto intern = [&](const char* name) {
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
        xcb_change_window_attributes(events, *window, XCB_CW_EVENT_MASK, &mask);
    }

    std::optional<std::uint32_t> cardinal(xcb_connection_t* c, xcb_window_t window,
                                          xcb_atom_t property, xcb_atom_t type) const {
        Reply r(xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 1),
                                       nullptr));
        if (!r || r->format != 32 || xcb_get_property_value_length(r.p) < 4) {
            return std::nullopt;
        }
        return *static_cast<const std::uint32_t*>(xcb_get_property_value(r.p));
    }

    // The active window as the display holds it, asked on `c`.
    ActiveWindow read(xcb_connection_t* c) const {
        ActiveWindow a;
        auto window = cardinal(c, root, activeAtom, XCB_ATOM_WINDOW);
        if (!window || *window == XCB_NONE) {
            return a;
        }
        a.window = *window;
        if (auto pid = cardinal(c, *window, pidAtom, XCB_ATOM_CARDINAL); pid && *pid > 0) {
            a.pid = ax::ProcessID(*pid);
        }
        return a;
    }

    void run(const X11ActiveWindowMonitor& monitor) {
        for (;;) {
            while (auto* event = xcb_poll_for_event(events)) {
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
                const auto now = read(events);
                {
                    std::lock_guard lock(mutex);
                    if (now == last) {
                        continue;
                    }
                    if (titles) {
                        // The titles of the window that was active no longer matter.
                        select(last.window, false);
                        select(now.window, true);
                        xcb_flush(events);
                    }
                    last = now;
                }
                monitor.notify(now);
            }
            if (xcb_connection_has_error(events)) {
                qCWarning(lcActiveWindow) << "the display closed; the active window is no longer "
                                             "followed";
                return;
            }
            if (!input::waitForGrabEvents(events, stopFd, wakeFd, std::nullopt)) {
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
    return impl_->read(impl_->conn);
}

void X11ActiveWindowMonitor::listen() const {
    std::lock_guard lock(impl_->mutex);
    if (impl_->thread.joinable() || impl_->events || !impl_->connect()) {
        return;
    }
    xcb_window_t root = 0;
    impl_->events = xcb::connectDisplay(impl_->display, &root);
    if (xcb_connection_has_error(impl_->events)) {
        return;
    }
    impl_->stopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    impl_->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (impl_->stopFd < 0 || impl_->wakeFd < 0) {
        return;
    }
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(impl_->events, impl_->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(impl_->events);
    impl_->last = impl_->read(impl_->events);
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
    xcb_flush(impl_->events);
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(impl_->wakeFd, &one, sizeof one);
}

} // namespace torvane::platform::windows
