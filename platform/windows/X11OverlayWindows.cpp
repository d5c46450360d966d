#include "platform/windows/FollowingWindow.h"
#include "platform/windows/OverlayWindows.h"
#include "platform/windows/XcbSupport.h"

#include <QSocketNotifier>
#include <QWindow>
#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <vector>
#include <xcb/shape.h>
#include <xcb/xcbext.h>

namespace torvane::platform::windows {

using xcb::Reply;

struct X11OverlayWindows::Impl {
    std::string display;
    xcb_connection_t* conn = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t state = XCB_NONE;
    xcb_atom_t active = XCB_NONE;
    xcb_atom_t protocols = XCB_NONE;
    xcb_atom_t takeFocus = XCB_NONE;
    std::array<xcb_atom_t, 4> overlayStates{};
    xcb_atom_t currentDesktop = XCB_NONE;
    xcb_atom_t wmDesktop = XCB_NONE;
    // The connection that hears the root's property changes, read on the GUI thread when its
    // socket has data (the requests' connection reads replies, which would leave events unseen).
    xcb_connection_t* watch = nullptr;
    std::unique_ptr<QSocketNotifier> notifier;
    // The connection of the pointer's questions, its replies read on the GUI thread when its
    // socket has data; nothing else is asked on it, so no other call reads them first.
    xcb_connection_t* asks = nullptr;
    std::unique_ptr<QSocketNotifier> asksNotifier;
    struct PointerAsk {
        unsigned int sequence = 0;
        std::function<void(std::optional<ax::Point>)> answer;
    };
    std::deque<PointerAsk> pointerAsks;

    ~Impl() {
        asksNotifier.reset();
        if (asks) {
            xcb_disconnect(asks);
        }
        notifier.reset();
        if (watch) {
            xcb_disconnect(watch);
        }
        if (conn) {
            xcb_disconnect(conn);
        }
    }

    // A cardinal of the window; none when it has none.
    std::optional<std::uint32_t> cardinal(xcb_window_t window, xcb_atom_t property) const {
        Reply r(xcb_get_property_reply(
            conn, xcb_get_property(conn, 0, window, property, XCB_ATOM_CARDINAL, 0, 1), nullptr));
        if (!r || r->format != 32 || xcb_get_property_value_length(r.p) < 4) {
            return std::nullopt;
        }
        return *static_cast<const std::uint32_t*>(xcb_get_property_value(r.p));
    }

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
        state = intern("_NET_WM_STATE");
        active = intern("_NET_ACTIVE_WINDOW");
        protocols = intern("WM_PROTOCOLS");
        takeFocus = intern("WM_TAKE_FOCUS");
        currentDesktop = intern("_NET_CURRENT_DESKTOP");
        wmDesktop = intern("_NET_WM_DESKTOP");
        overlayStates = {intern("_NET_WM_STATE_ABOVE"), intern("_NET_WM_STATE_STICKY"),
                         intern("_NET_WM_STATE_SKIP_TASKBAR"), intern("_NET_WM_STATE_SKIP_PAGER")};
        return true;
    }

    // The window's atoms in a list property; none when the window is gone.
    std::optional<std::vector<xcb_atom_t>> atoms(xcb_window_t window, xcb_atom_t property) const {
        Reply r(xcb_get_property_reply(
            conn, xcb_get_property(conn, 0, window, property, XCB_ATOM_ATOM, 0, 64), nullptr));
        if (!r) {
            return std::nullopt;
        }
        std::vector<xcb_atom_t> out;
        if (r->format == 32 && r->type == XCB_ATOM_ATOM) {
            const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(r.p));
            out.assign(data, data + xcb_get_property_value_length(r.p) / 4);
        }
        return out;
    }

    // Answers the pointer's questions whose replies came, in the order asked; all of them, with
    // none, once the connection broke.
    void answerPointer() {
        while (!pointerAsks.empty()) {
            void* reply = nullptr;
            xcb_generic_error_t* error = nullptr;
            const bool broken = xcb_connection_has_error(asks) != 0;
            if (!broken &&
                !xcb_poll_for_reply(asks, pointerAsks.front().sequence, &reply, &error)) {
                break;
            }
            free(error);
            Reply r(static_cast<xcb_query_pointer_reply_t*>(reply));
            auto answer = std::move(pointerAsks.front().answer);
            pointerAsks.pop_front();
            // On another screen of the display the root coordinates are not the pointer's.
            answer(r && r->same_screen
                       ? std::optional<ax::Point>(ax::Point{double(r->root_x), double(r->root_y)})
                       : std::nullopt);
        }
        // What else the display server sends every client (a keyboard mapping's change) is read
        // too, or the socket would stay readable.
        while (auto* event = xcb_poll_for_event(asks)) {
            free(event);
        }
        if (xcb_connection_has_error(asks)) {
            asksNotifier->setEnabled(false);
        }
    }

    // Waits until the server has handled every request sent so far, so that another
    // connection (the toolkit's, which adds its own states when it maps the window) reads
    // them.
    void sync() const { free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr)); }
};

X11OverlayWindows::X11OverlayWindows(std::string display)
    : impl_(std::make_unique<Impl>()) {
    impl_->display = std::move(display);
}

X11OverlayWindows::~X11OverlayWindows() = default;

bool X11OverlayWindows::markOverlay(std::uint32_t window) {
    return mark(window, true);
}

bool X11OverlayWindows::markOverlayHere(std::uint32_t window) {
    return mark(window, false);
}

bool X11OverlayWindows::mark(std::uint32_t window, bool sticky) {
    if (!impl_->connect() || window == 0) {
        return false;
    }
    auto* conn = impl_->conn;
    auto held = impl_->atoms(window, impl_->state);
    if (!held) {
        return false; // no such window
    }
    auto& atoms = *held;
    const auto stickyState = impl_->overlayStates[1];
    for (const auto a : impl_->overlayStates) {
        if (a != XCB_NONE && (sticky || a != stickyState) &&
            std::find(atoms.begin(), atoms.end(), a) == atoms.end()) {
            atoms.push_back(a);
        }
    }
    if (!sticky) {
        atoms.erase(std::remove(atoms.begin(), atoms.end(), stickyState), atoms.end());
        // A window mapped with _NET_WM_DESKTOP starts on that desktop; the window manager
        // drops the property when the window is withdrawn, so each showing sets it anew.
        if (const auto current = impl_->cardinal(impl_->root, impl_->currentDesktop)) {
            xcb_change_property(conn, XCB_PROP_MODE_REPLACE, window, impl_->wmDesktop,
                                XCB_ATOM_CARDINAL, 32, 1, &*current);
        }
    }
    xcb_change_property(conn, XCB_PROP_MODE_REPLACE, window, impl_->state, XCB_ATOM_ATOM, 32,
                        std::uint32_t(atoms.size()), atoms.data());
    // Without WM_TAKE_FOCUS a window that does not ask for input is one that takes none: some
    // window managers activate every window offering WM_TAKE_FOCUS when it maps. The toolkit's
    // own input hint says when the panel does take the keys.
    if (auto protocols = impl_->atoms(window, impl_->protocols)) {
        const auto end = std::remove(protocols->begin(), protocols->end(), impl_->takeFocus);
        if (end != protocols->end()) {
            protocols->erase(end, protocols->end());
            xcb_change_property(conn, XCB_PROP_MODE_REPLACE, window, impl_->protocols,
                                XCB_ATOM_ATOM, 32, std::uint32_t(protocols->size()),
                                protocols->data());
        }
    }
    impl_->sync();
    return !xcb_connection_has_error(conn);
}

void X11OverlayWindows::activate(std::uint32_t window) {
    if (!impl_->connect() || window == 0) {
        return;
    }
    // Source 2: a pager or similar tool speaking for the user, which window managers honour
    // without their focus-stealing checks.
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = window;
    ev.type = impl_->active;
    ev.data.data32[0] = 2;
    ev.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(impl_->conn, 0, impl_->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ev));
    xcb_flush(impl_->conn);
}

void X11OverlayWindows::focusInput(std::uint32_t window) {
    if (!impl_->connect() || window == 0) {
        return;
    }
    // A window that went away meanwhile keeps the focus where it is; nobody waits for the error.
    xcb_discard_reply(impl_->conn, xcb_set_input_focus_checked(impl_->conn, XCB_INPUT_FOCUS_PARENT,
                                                               window, XCB_CURRENT_TIME)
                                       .sequence);
    xcb_flush(impl_->conn);
}

std::optional<bool> X11OverlayWindows::isDirectlyAbove(QWindow& window, std::uint32_t other) {
    if (!impl_->connect() || !window.handle()) {
        return std::nullopt;
    }
    auto* conn = impl_->conn;
    const auto frame = xcb::topLevelWindow(conn, impl_->root, other);
    if (!frame) {
        return std::nullopt;
    }
    // The root's children come bottom to top.
    Reply tree(xcb_query_tree_reply(conn, xcb_query_tree(conn, impl_->root), nullptr));
    if (!tree) {
        return std::nullopt;
    }
    const auto* children = xcb_query_tree_children(tree.p);
    const int count = xcb_query_tree_children_length(tree.p);
    const auto self = xcb_window_t(window.winId());
    for (int i = 0; i + 1 < count; ++i) {
        if (children[i] == *frame) {
            return children[i + 1] == self;
        }
    }
    return false;
}

bool X11OverlayWindows::orderAbove(QWindow& window, std::optional<std::uint32_t> other) {
    return windows::orderAbove(window, other);
}

bool X11OverlayWindows::setInputRegion(QWindow& window, const std::vector<QRect>& rects) {
    if (!impl_->connect()) {
        return false;
    }
    std::vector<xcb_rectangle_t> out;
    out.reserve(rects.size());
    for (const auto& r : rects) {
        out.push_back({std::int16_t(r.x()), std::int16_t(r.y()),
                       std::uint16_t(std::max(0, r.width())),
                       std::uint16_t(std::max(0, r.height()))});
    }
    xcb_shape_rectangles(impl_->conn, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT,
                         XCB_CLIP_ORDERING_UNSORTED, xcb_window_t(window.winId()), 0, 0,
                         std::uint32_t(out.size()), out.data());
    xcb_flush(impl_->conn);
    return true;
}

void X11OverlayWindows::orderAbove(QWindow& window, QWindow& sibling) {
    windows::orderAbove(window, sibling);
}

void X11OverlayWindows::setFrame(QWindow& window, const QRect& frame) {
    windows::requestFrame(window, frame);
}

void X11OverlayWindows::flushFrames() {
    windows::flushFrameRequests();
}

} // namespace torvane::platform::windows

namespace torvane::platform::windows {

bool X11OverlayWindows::composited() {
    if (!impl_->connect()) {
        return false;
    }
    // The screen whose root the connection uses names the selection.
    int screen = 0;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(impl_->conn)); it.rem;
         xcb_screen_next(&it), ++screen) {
        if (it.data->root == impl_->root) {
            break;
        }
    }
    const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
    Reply atom(xcb_intern_atom_reply(
        impl_->conn, xcb_intern_atom(impl_->conn, 0, std::uint16_t(name.size()), name.c_str()),
        nullptr));
    if (!atom) {
        return false;
    }
    Reply owner(xcb_get_selection_owner_reply(
        impl_->conn, xcb_get_selection_owner(impl_->conn, atom->atom), nullptr));
    return owner && owner->owner != XCB_NONE;
}

} // namespace torvane::platform::windows

namespace torvane::platform::windows {

std::optional<std::uint32_t> X11OverlayWindows::currentDesktop() {
    if (!impl_->connect()) {
        return std::nullopt;
    }
    return impl_->cardinal(impl_->root, impl_->currentDesktop);
}

bool X11OverlayWindows::onCurrentDesktop(std::uint32_t window) {
    if (!impl_->connect() || window == 0) {
        return true;
    }
    // 0xFFFFFFFF: on every desktop.
    const auto on = impl_->cardinal(window, impl_->wmDesktop);
    const auto current = impl_->cardinal(impl_->root, impl_->currentDesktop);
    return !on || !current || *on == 0xFFFFFFFFu || *on == *current;
}

bool X11OverlayWindows::pointerButtonsDown() {
    if (!impl_->connect()) {
        return false;
    }
    Reply r(
        xcb_query_pointer_reply(impl_->conn, xcb_query_pointer(impl_->conn, impl_->root), nullptr));
    constexpr std::uint16_t buttons = XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3 |
                                      XCB_BUTTON_MASK_4 | XCB_BUTTON_MASK_5;
    return r && (r->mask & buttons) != 0;
}

void X11OverlayWindows::askPointer(std::function<void(std::optional<ax::Point>)> answer) {
    auto& d = *impl_;
    if (!d.asks && d.connect()) {
        xcb_window_t root = 0;
        d.asks = xcb::connectDisplay(d.display, &root);
        if (!xcb_connection_has_error(d.asks)) {
            d.asksNotifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(d.asks),
                                                               QSocketNotifier::Read);
            QObject::connect(d.asksNotifier.get(), &QSocketNotifier::activated,
                             [this] { impl_->answerPointer(); });
        }
    }
    if (!d.asks || xcb_connection_has_error(d.asks)) {
        answer(std::nullopt);
        return;
    }
    const auto cookie = xcb_query_pointer(d.asks, d.root);
    xcb_flush(d.asks);
    d.pointerAsks.push_back({cookie.sequence, std::move(answer)});
}

int X11OverlayWindows::watchDesktops(std::function<void()> changed) {
    const int token = OverlayWindows::watchDesktops(std::move(changed));
    if (impl_->watch || !impl_->connect()) {
        return token;
    }
    xcb_window_t root = 0;
    impl_->watch = xcb::connectDisplay(impl_->display, &root);
    if (xcb_connection_has_error(impl_->watch)) {
        return token;
    }
    // Adds the property changes to what the root already reports to this connection (none).
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(impl_->watch, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(impl_->watch);
    impl_->notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(impl_->watch),
                                                        QSocketNotifier::Read);
    QObject::connect(impl_->notifier.get(), &QSocketNotifier::activated, [this] {
        bool switched = false;
        while (auto* event = xcb_poll_for_event(impl_->watch)) {
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
                reinterpret_cast<xcb_property_notify_event_t*>(event)->atom ==
                    impl_->currentDesktop) {
                switched = true;
            }
            free(event);
        }
        if (xcb_connection_has_error(impl_->watch)) {
            impl_->notifier->setEnabled(false);
        }
        if (switched) {
            desktopChanged();
        }
    });
    return token;
}

void X11OverlayWindows::unwatchDesktops(int token) {
    OverlayWindows::unwatchDesktops(token);
}

} // namespace torvane::platform::windows
