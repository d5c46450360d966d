#pragma once
// The window's ancestor that is a child of the root window: its frame under a reparenting
// window manager, the window itself when it is not managed (or when the display server no longer
// knows it).

#include "tests/desktop/DisplayLooker.h"

#include <cstdlib>
#include <xcb/xcb.h>

namespace torvane::testing {

inline xcb_window_t topLevelOf(const DisplayLooker& x, xcb_window_t w) {
    for (int depth = 0; depth < 64; ++depth) {
        auto* tree = xcb_query_tree_reply(x.conn, xcb_query_tree(x.conn, w), nullptr);
        if (!tree) {
            return w;
        }
        const auto parent = tree->parent;
        free(tree);
        if (parent == x.root || parent == XCB_NONE) {
            return w;
        }
        w = parent;
    }
    return w;
}

} // namespace torvane::testing
