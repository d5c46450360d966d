#pragma once
// Another program's window on the test desktop: a plain X window on a connection of its own
// that counts the presses it receives, to tell a press that reached another app from one that
// was held back.

#include <QRect>
#include <cstdint>
#include <cstdlib>
#include <xcb/xcb.h>

namespace torvane::testing {

class PressCounter {
public:
    explicit PressCounter(QRect frame) {
        auto* screen = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data;
        window_ = xcb_generate_id(conn_);
        const std::uint32_t values[] = {screen->white_pixel, 1, XCB_EVENT_MASK_BUTTON_PRESS};
        xcb_create_window(conn_, XCB_COPY_FROM_PARENT, window_, screen->root,
                          std::int16_t(frame.x()), std::int16_t(frame.y()),
                          std::uint16_t(frame.width()), std::uint16_t(frame.height()), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        xcb_map_window(conn_, window_);
        free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
    }
    ~PressCounter() { xcb_disconnect(conn_); }
    PressCounter(const PressCounter&) = delete;
    PressCounter& operator=(const PressCounter&) = delete;

    int presses() {
        while (auto* e = xcb_poll_for_event(conn_)) {
            if ((e->response_type & 0x7f) == XCB_BUTTON_PRESS) {
                ++presses_;
            }
            free(e);
        }
        return presses_;
    }
    bool mapped() {
        auto* a = xcb_get_window_attributes_reply(conn_, xcb_get_window_attributes(conn_, window_),
                                                  nullptr);
        const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        free(a);
        return viewable;
    }

private:
    xcb_connection_t* conn_ = xcb_connect(nullptr, nullptr);
    xcb_window_t window_ = 0;
    int presses_ = 0;
};

} // namespace torvane::testing
