#include "platform/windows/FrontWindows.h"
#include "platform/windows/XcbSupport.h"

#include <cstring>

namespace torvane::platform::windows {

using xcb::Reply;

struct X11FrontWindows::Impl {
    // The active window as the monitor last told it. Shared with the observer, which the
    // monitor may still call once while it is being removed, after this has gone.
    struct Heard {
        std::mutex mutex;
        ActiveWindow last;
        bool told = false;
    };

    std::string display;
    const ActiveWindowMonitor& active;
    std::optional<int> observer;
    std::optional<int> titleObserver;
    std::shared_ptr<Heard> heard = std::make_shared<Heard>();
    // The front windows' watchers, told after each change the monitor tells.
    std::shared_ptr<Watchers> watchers;
    // Guards the connection and the first look.
    mutable std::mutex mutex;
    // The connection the titles are read on, made on first use.
    xcb_connection_t* conn = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t netName = XCB_NONE;
    xcb_atom_t utf8 = XCB_NONE;

    Impl(const ActiveWindowMonitor& monitor, std::string d, std::shared_ptr<Watchers> w)
        : display(std::move(d))
        , active(monitor)
        , watchers(std::move(w)) {}
    ~Impl() {
        if (conn) {
            xcb_disconnect(conn);
        }
    }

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
        netName = intern("_NET_WM_NAME");
        utf8 = intern("UTF8_STRING");
        return true;
    }

    // The active window as last told, or, before the first change, as the window manager
    // holds it now. Called with `mutex` held.
    ActiveWindow now() {
        if (!observer) {
            // Told on the monitor's thread whenever the active window changes.
            observer = active.addObserver(
                [heard = heard, watchers = watchers](const ActiveWindow& changed) {
                    {
                        std::lock_guard lock(heard->mutex);
                        heard->last = changed;
                        heard->told = true;
                    }
                    watchers->tell();
                });
        }
        std::lock_guard lock(heard->mutex);
        if (!heard->told) {
            heard->last = active.current();
            heard->told = true;
        }
        return heard->last;
    }

    // The window's title: _NET_WM_NAME, else WM_NAME; none when it has neither.
    std::optional<std::string> title(xcb_window_t window) {
        for (const auto& [atom, type] :
             {std::pair{netName, utf8},
              std::pair{xcb_atom_t(XCB_ATOM_WM_NAME), xcb_atom_t(XCB_GET_PROPERTY_TYPE_ANY)}}) {
            if (atom == XCB_NONE) {
                continue;
            }
            Reply r(xcb_get_property_reply(
                conn, xcb_get_property(conn, 0, window, atom, type, 0, 1024), nullptr));
            if (r && r->format == 8 && r->type != XCB_NONE) {
                const auto* data = static_cast<const char*>(xcb_get_property_value(r.p));
                return std::string(data, std::size_t(xcb_get_property_value_length(r.p)));
            }
        }
        return std::nullopt;
    }
};

X11FrontWindows::X11FrontWindows(const ActiveWindowMonitor& active, std::string display)
    : impl_(std::make_unique<Impl>(active, std::move(display), watchers_)) {}

X11FrontWindows::~X11FrontWindows() {
    if (impl_->observer) {
        impl_->active.removeObserver(*impl_->observer);
    }
    if (impl_->titleObserver) {
        impl_->active.removeTitleObserver(*impl_->titleObserver);
    }
}

void X11FrontWindows::listen() const {
    std::lock_guard lock(impl_->mutex);
    impl_->now();
    impl_->titleObserver =
        impl_->active.addTitleObserver([watchers = watchers_] { watchers->tell(); });
}

std::optional<ax::ProcessID> X11FrontWindows::frontmostPID() const {
    std::lock_guard lock(impl_->mutex);
    const auto active = impl_->now();
    return active.window ? active.pid : std::nullopt;
}

std::optional<FrontWindow> X11FrontWindows::frontWindow(ax::ProcessID pid) const {
    std::lock_guard lock(impl_->mutex);
    const auto active = impl_->now();
    if (!active.window || active.pid != pid || !impl_->connect()) {
        return std::nullopt;
    }
    return FrontWindow{*active.window, impl_->title(*active.window).value_or("")};
}

} // namespace torvane::platform::windows
