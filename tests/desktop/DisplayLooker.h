// The display as another program sees it: windows' properties, places and attributes read
// over a connection of its own, and pointer, button and key input made through XTEST.
#pragma once

#include <QPoint>
#include <QRect>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace torvane::testing {

class DisplayLooker {
public:
    xcb_connection_t* conn = xcb_connect(nullptr, nullptr);
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(conn)).data->root;
    DisplayLooker() = default;
    DisplayLooker(const DisplayLooker&) = delete;
    DisplayLooker& operator=(const DisplayLooker&) = delete;
    ~DisplayLooker() { xcb_disconnect(conn); }

    xcb_atom_t atom(const char* name) const {
        auto* r = xcb_intern_atom_reply(
            conn, xcb_intern_atom(conn, 0, std::uint16_t(std::strlen(name)), name), nullptr);
        const auto a = r ? r->atom : xcb_atom_t(XCB_NONE);
        free(r);
        return a;
    }
    std::uint32_t active() const {
        auto* r = xcb_get_property_reply(
            conn,
            xcb_get_property(conn, 0, root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1),
            nullptr);
        std::uint32_t w = 0;
        if (r && xcb_get_property_value_length(r) == 4) {
            std::memcpy(&w, xcb_get_property_value(r), 4);
        }
        free(r);
        return w;
    }
    std::string nameOf(std::uint32_t window) const {
        auto* r = xcb_get_property_reply(conn,
                                         xcb_get_property(conn, 0, window, atom("_NET_WM_NAME"),
                                                          XCB_GET_PROPERTY_TYPE_ANY, 0, 64),
                                         nullptr);
        std::string s;
        if (r) {
            s.assign(static_cast<const char*>(xcb_get_property_value(r)),
                     std::size_t(xcb_get_property_value_length(r)));
        }
        free(r);
        return s;
    }
    std::uint32_t pidOf(std::uint32_t window) const {
        auto* r = xcb_get_property_reply(
            conn, xcb_get_property(conn, 0, window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 0, 1),
            nullptr);
        std::uint32_t pid = 0;
        if (r && xcb_get_property_value_length(r) == 4) {
            std::memcpy(&pid, xcb_get_property_value(r), 4);
        }
        free(r);
        return pid;
    }
    void sync() const { free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr)); }
    // The window that holds the keyboard's focus (the server's word, not the window manager's).
    std::uint32_t inputFocus() const {
        auto* r = xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr);
        const std::uint32_t w = r ? r->focus : 0;
        free(r);
        return w;
    }
    // Asks the window manager to bring the window to the front with the focus, as a pager or a
    // task bar does (_NET_ACTIVE_WINDOW, source 2).
    void activate(std::uint32_t window) const {
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = window;
        e.type = atom("_NET_ACTIVE_WINDOW");
        e.data.data32[0] = 2;
        e.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(conn, 0, root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&e));
        sync();
    }
    void fake(std::uint8_t type, std::uint8_t detail) const {
        xcb_test_fake_input(conn, type, detail, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        sync();
    }
    void click(std::uint8_t button) const {
        fake(XCB_BUTTON_PRESS, button);
        fake(XCB_BUTTON_RELEASE, button);
    }
    // The key code of a keysym in the server's keyboard map; 0 when none has it.
    std::uint8_t codeOf(std::uint32_t keysym) const {
        const auto* setup = xcb_get_setup(conn);
        const auto first = setup->min_keycode;
        const int count = setup->max_keycode - first + 1;
        auto* map = xcb_get_keyboard_mapping_reply(
            conn, xcb_get_keyboard_mapping(conn, first, std::uint8_t(count)), nullptr);
        std::uint8_t code = 0;
        if (map) {
            const auto* syms = xcb_get_keyboard_mapping_keysyms(map);
            for (int c = 0; c < count && !code; ++c) {
                for (int level = 0; level < map->keysyms_per_keycode; ++level) {
                    if (syms[c * map->keysyms_per_keycode + level] == keysym) {
                        code = std::uint8_t(first + c);
                        break;
                    }
                }
            }
        }
        free(map);
        return code;
    }
    void tap(std::uint32_t keysym) const {
        const auto code = codeOf(keysym);
        fake(XCB_KEY_PRESS, code);
        fake(XCB_KEY_RELEASE, code);
    }
    void movePointer(int x, int y) const {
        xcb_test_fake_input(conn, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, std::int16_t(x),
                            std::int16_t(y), 0);
        sync();
    }
    // The child of the root window the display server has the pointer in, input shapes
    // counted (a reparenting window manager's frame for a managed window); none when over the
    // root itself.
    std::uint32_t underPointer() const {
        auto* r = xcb_query_pointer_reply(conn, xcb_query_pointer(conn, root), nullptr);
        const std::uint32_t child = r ? r->child : std::uint32_t(XCB_NONE);
        free(r);
        return child;
    }
    // Where the window's top-left corner is on the root window.
    std::optional<QPoint> origin(std::uint32_t window) const {
        auto* r = xcb_translate_coordinates_reply(
            conn, xcb_translate_coordinates(conn, window, root, 0, 0), nullptr);
        if (!r) {
            return std::nullopt;
        }
        const QPoint p(r->dst_x, r->dst_y);
        free(r);
        return p;
    }
    // The window's frame on the root window.
    QRect frameOf(std::uint32_t window) const {
        auto* g = xcb_get_geometry_reply(conn, xcb_get_geometry(conn, window), nullptr);
        const auto at = origin(window);
        QRect r;
        if (g && at) {
            r = QRect(*at, QSize(g->width, g->height));
        }
        free(g);
        return r;
    }
    // The window is mapped and all its ancestors are: it can be seen.
    bool mapped(std::uint32_t window) const {
        auto* r =
            xcb_get_window_attributes_reply(conn, xcb_get_window_attributes(conn, window), nullptr);
        const bool on = r && r->map_state == XCB_MAP_STATE_VIEWABLE;
        free(r);
        return on;
    }
    bool overrideRedirect(std::uint32_t window) const {
        auto* r =
            xcb_get_window_attributes_reply(conn, xcb_get_window_attributes(conn, window), nullptr);
        const bool o = r && r->override_redirect;
        free(r);
        return o;
    }
    int depth(std::uint32_t window) const {
        auto* r = xcb_get_geometry_reply(conn, xcb_get_geometry(conn, window), nullptr);
        const int d = r ? r->depth : 0;
        free(r);
        return d;
    }
    bool compositorRuns() const {
        auto* r = xcb_get_selection_owner_reply(
            conn, xcb_get_selection_owner(conn, atom("_NET_WM_CM_S0")), nullptr);
        const bool owned = r && r->owner != XCB_NONE;
        free(r);
        return owned;
    }
};

} // namespace torvane::testing
