// The PRIMARY selection and the cursor's name on an X11 display, over a connection of our own.
//
// Toolkits often own a selection through an unmapped window of their own that carries no
// _NET_WM_PID: the owner's process then comes from the X-Resource extension, which knows the
// local process of every client.

#include "platform/selection/SelectionDesktop.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <xcb/res.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

namespace torvane::platform::selection {

namespace {

template <class T>
struct Reply {
    T* p = nullptr;
    explicit Reply(T* r)
        : p(r) {}
    ~Reply() { std::free(p); }
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

class X11SelectionDesktop final : public SelectionDesktop {
public:
    explicit X11SelectionDesktop(xcb_connection_t* conn, xcb_window_t root)
        : conn_(conn)
        , root_(root) {
        primaryAtom_ = XCB_ATOM_PRIMARY;
        utf8_ = atom("UTF8_STRING");
        timestamp_ = atom("TIMESTAMP");
        property_ = atom("TORVANE_SELECTION");
        pidAtom_ = atom("_NET_WM_PID");
        window_ = xcb_generate_id(conn_);
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(conn_, XCB_COPY_FROM_PARENT, window_, root_, -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                          &events);
        Reply<xcb_xfixes_query_version_reply_t> fixes(xcb_xfixes_query_version_reply(
            conn_,
            xcb_xfixes_query_version(conn_, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION),
            nullptr));
        hasFixes_ = bool(fixes);
        xcb_flush(conn_);
    }
    ~X11SelectionDesktop() override { xcb_disconnect(conn_); }

    std::optional<std::string> primary(std::int32_t pid, std::uint32_t pressTime,
                                       std::chrono::milliseconds deadline) override {
        std::lock_guard lock(mutex_);
        const auto until = std::chrono::steady_clock::now() + deadline;
        Reply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
            conn_, xcb_get_selection_owner(conn_, primaryAtom_), nullptr));
        if (!owner || owner->owner == XCB_NONE || ownerPID(owner->owner) != pid) {
            return std::nullopt;
        }
        if (pressTime != 0) {
            const auto since = convert(timestamp_, until);
            if (!since || since->size() < 4) {
                return std::nullopt;
            }
            std::uint32_t at = 0;
            std::memcpy(&at, since->data(), 4);
            // An owner that took the selection before the press holds an older selection.
            if (at != 0 && std::int32_t(at - pressTime) < 0) {
                return std::nullopt;
            }
        }
        return convert(utf8_, until);
    }

    std::optional<std::string> cursorName() override {
        if (!hasFixes_) {
            return std::nullopt;
        }
        std::lock_guard lock(mutex_);
        Reply<xcb_xfixes_get_cursor_image_and_name_reply_t> r(
            xcb_xfixes_get_cursor_image_and_name_reply(
                conn_, xcb_xfixes_get_cursor_image_and_name(conn_), nullptr));
        if (!r) {
            return std::nullopt;
        }
        const int n = xcb_xfixes_get_cursor_image_and_name_name_length(r.p);
        if (n <= 0) {
            return std::nullopt;
        }
        return std::string(xcb_xfixes_get_cursor_image_and_name_name(r.p), std::size_t(n));
    }

private:
    xcb_atom_t atom(const char* name) {
        Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(
            conn_, xcb_intern_atom(conn_, 0, std::uint16_t(std::strlen(name)), name), nullptr));
        return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    std::optional<std::int32_t> ownerPID(xcb_window_t window) {
        Reply<xcb_get_property_reply_t> p(xcb_get_property_reply(
            conn_, xcb_get_property(conn_, 0, window, pidAtom_, XCB_ATOM_CARDINAL, 0, 1), nullptr));
        if (p && p->format == 32 && xcb_get_property_value_length(p.p) >= 4) {
            return *static_cast<const std::int32_t*>(xcb_get_property_value(p.p));
        }
        xcb_res_client_id_spec_t wanted{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        Reply<xcb_res_query_client_ids_reply_t> ids(xcb_res_query_client_ids_reply(
            conn_, xcb_res_query_client_ids(conn_, 1, &wanted), nullptr));
        if (!ids) {
            return std::nullopt;
        }
        for (auto it = xcb_res_query_client_ids_ids_iterator(ids.p); it.rem;
             xcb_res_client_id_value_next(&it)) {
            // Each answer repeats the client and the kind of id asked for, then its length in
            // bytes: a process id is one 32-bit value.
            const auto& [answered, length] = *it.data;
            if ((answered.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) &&
                length >= sizeof(std::uint32_t)) {
                return std::int32_t(*xcb_res_client_id_value_value(it.data));
            }
        }
        return std::nullopt;
    }

    // Asks the owner for the selection as `target` and waits for its answer until `until`.
    std::optional<std::string> convert(xcb_atom_t target,
                                       std::chrono::steady_clock::time_point until) {
        xcb_delete_property(conn_, window_, property_);
        xcb_convert_selection(conn_, window_, primaryAtom_, target, property_, XCB_CURRENT_TIME);
        xcb_flush(conn_);
        for (;;) {
            while (auto* e = xcb_poll_for_event(conn_)) {
                const auto type = e->response_type & 0x7f;
                if (type == XCB_SELECTION_NOTIFY) {
                    auto* n = reinterpret_cast<xcb_selection_notify_event_t*>(e);
                    const bool answered = n->requestor == window_ && n->target == target;
                    const bool refused = n->property == XCB_NONE;
                    std::free(e);
                    if (answered) {
                        return refused ? std::nullopt : read(target);
                    }
                    continue;
                }
                std::free(e);
            }
            if (xcb_connection_has_error(conn_)) {
                return std::nullopt;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                return std::nullopt;
            }
            pollfd fd{xcb_get_file_descriptor(conn_), POLLIN, 0};
            ::poll(&fd, 1, int(left.count()));
        }
    }

    std::optional<std::string> read(xcb_atom_t target) {
        // Selections of the reader's size fit in one property; an incremental transfer is
        // longer than any text worth handing.
        Reply<xcb_get_property_reply_t> p(xcb_get_property_reply(
            conn_,
            xcb_get_property(conn_, 1, window_, property_, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 16),
            nullptr));
        if (!p || (p->type != target && !(target == timestamp_ && p->type == XCB_ATOM_INTEGER))) {
            return std::nullopt;
        }
        const auto* data = static_cast<const char*>(xcb_get_property_value(p.p));
        const int bytes = xcb_get_property_value_length(p.p);
        return std::string(data, std::size_t(bytes));
    }

    std::mutex mutex_;
    xcb_connection_t* conn_;
    xcb_window_t root_;
    xcb_window_t window_ = 0;
    xcb_atom_t primaryAtom_;
    xcb_atom_t utf8_ = 0;
    xcb_atom_t timestamp_ = 0;
    xcb_atom_t property_ = 0;
    xcb_atom_t pidAtom_ = 0;
    bool hasFixes_ = false;
};

} // namespace

std::unique_ptr<SelectionDesktop> SelectionDesktop::x11(const std::string& display) {
    int screenNumber = 0;
    auto* conn = xcb_connect(display.empty() ? nullptr : display.c_str(), &screenNumber);
    if (xcb_connection_has_error(conn)) {
        xcb_disconnect(conn);
        return nullptr;
    }
    auto it = xcb_setup_roots_iterator(xcb_get_setup(conn));
    for (int i = 0; i < screenNumber && it.rem; ++i) {
        xcb_screen_next(&it);
    }
    return std::make_unique<X11SelectionDesktop>(conn, it.data->root);
}

} // namespace torvane::platform::selection
