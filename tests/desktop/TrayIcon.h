#pragma once
// The tray icon of a process on the test desktop, as the system tray embedded it.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>
#include <xcb/xcb.h>

namespace torvane::testing {

// Whether the display has a system tray: a window that owns its first screen's tray selection,
// _NET_SYSTEM_TRAY_S0.
inline bool hasSystemTray() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    bool owned = false;
    if (!xcb_connection_has_error(c)) {
        const char name[] = "_NET_SYSTEM_TRAY_S0";
        auto* atom =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof name - 1, name), nullptr);
        if (atom && atom->atom != XCB_ATOM_NONE) {
            auto* owner =
                xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr);
            owned = owner && owner->owner != XCB_WINDOW_NONE;
            std::free(owner);
        }
        std::free(atom);
    }
    xcb_disconnect(c);
    return owned;
}

// Why no icon could show, for a failure's message: empty when the display has a tray.
inline std::string trayMissing() {
    return hasSystemTray()
               ? std::string()
               : std::string(" (this desktop has no system tray; "
                             "TORVANE_TEST_DESKTOP_TRAY=1 asks the test desktop for one)");
}

// The small window of a process that the tray has embedded (not a top-level window).
inline std::optional<xcb_window_t> trayIconOf(pid_t pid) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        return std::nullopt;
    }
    const auto atom = [&](const char* name) {
        auto* reply =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return a;
    };
    const xcb_atom_t pidAtom = atom("_NET_WM_PID");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    std::optional<xcb_window_t> found;
    std::vector<xcb_window_t> pending{root};
    while (!pending.empty() && !found) {
        const xcb_window_t w = pending.back();
        pending.pop_back();
        auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
        if (!tree) {
            continue;
        }
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            pending.push_back(children[i]);
        }
        const bool topLevel = tree->parent == root || w == root;
        std::free(tree);
        if (topLevel) {
            continue;
        }
        auto* prop = xcb_get_property_reply(
            c, xcb_get_property(c, 0, w, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        const bool ours =
            prop && xcb_get_property_value_length(prop) == 4 &&
            *static_cast<std::uint32_t*>(xcb_get_property_value(prop)) == std::uint32_t(pid);
        std::free(prop);
        auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
        auto* attributes =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
        if (ours && geometry && attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
            geometry->width <= 64 && geometry->height <= 64) {
            found = w;
        }
        std::free(geometry);
        std::free(attributes);
    }
    xcb_disconnect(c);
    return found;
}

} // namespace torvane::testing
