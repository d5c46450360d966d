#include "platform/input/XRecordButtons.h"

#include "platform/windows/XcbSupport.h"

#include <cstdlib>
#include <deque>
#include <poll.h>
#include <xcb/record.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h> // xcb_poll_for_reply: RECORD's stream of replies to one request

namespace torvane::platform::input {

namespace {

// The category of the data RECORD intercepted from the server (its other replies say that
// recording started or ended).
constexpr std::uint8_t fromServer = 0;
// Each recorded device event is one protocol event.
constexpr int eventSize = 32;

} // namespace

struct XRecordButtons::State {
    xcb_connection_t* control = nullptr;
    xcb_connection_t* data = nullptr;
    unsigned int sequence = 0;

    struct Seen {
        bool press = false;
        std::uint32_t time = 0;
        std::uint8_t button = 0;
        Position at;
    };
    // The presses and releases not yet matched, oldest first. The raw events come in the same
    // order, so a match takes its copy and drops the older ones (buttons the listener does not
    // place, such as the wheel's); the list is bounded for a listener that falls behind.
    std::deque<Seen> seen;
    static constexpr std::size_t kept = 64;

    ~State() {
        // The context is the control connection's and goes with it.
        if (data) {
            xcb_disconnect(data);
        }
        if (control) {
            xcb_disconnect(control);
        }
    }

    bool alive() const { return data && !xcb_connection_has_error(data); }

    void take(const xcb_record_enable_context_reply_t& reply) {
        if (reply.category != fromServer) {
            return;
        }
        const auto* bytes = xcb_record_enable_context_data(&reply);
        const int length = xcb_record_enable_context_data_length(&reply);
        for (int at = 0; at + eventSize <= length; at += eventSize) {
            const auto* e = reinterpret_cast<const xcb_button_press_event_t*>(bytes + at);
            const std::uint8_t type = e->response_type & 0x7f;
            if (type != XCB_BUTTON_PRESS && type != XCB_BUTTON_RELEASE) {
                continue;
            }
            if (seen.size() == kept) {
                seen.pop_front();
            }
            seen.push_back({type == XCB_BUTTON_PRESS, e->time, e->detail, {e->root_x, e->root_y}});
        }
    }

    // Events of one millisecond share their time, so the oldest copy of that kind and time is
    // the one; the button numbers can differ (raw events are not mapped through the pointer's
    // button map, core ones are), so the same button only decides between copies of that time.
    std::optional<Position> take(bool press, std::uint32_t time, std::uint8_t button) {
        auto match = seen.end();
        for (auto it = seen.begin(); it != seen.end(); ++it) {
            if (it->press != press || it->time != time) {
                continue;
            }
            if (match == seen.end()) {
                match = it;
            }
            if (it->button == button) {
                match = it;
                break;
            }
        }
        if (match == seen.end()) {
            return std::nullopt;
        }
        const Position at = match->at;
        seen.erase(seen.begin(), match + 1);
        return at;
    }
};

XRecordButtons::XRecordButtons() = default;

XRecordButtons::~XRecordButtons() = default;

std::string XRecordButtons::start(const std::string& display) {
    state_.reset();
    auto state = std::make_unique<State>();
    xcb_window_t root = 0;
    state->control = xcb::connectDisplay(display, &root);
    if (xcb_connection_has_error(state->control)) {
        return "cannot open the X11 display";
    }
    const auto* extension = xcb_get_extension_data(state->control, &xcb_record_id);
    if (!extension || !extension->present) {
        return "the X server has no RECORD extension";
    }
    free(xcb_record_query_version_reply(state->control,
                                        xcb_record_query_version(state->control, 1, 13), nullptr));
    const xcb_record_context_t context = xcb_generate_id(state->control);
    xcb_record_range_t range{};
    range.device_events.first = XCB_BUTTON_PRESS;
    range.device_events.last = XCB_BUTTON_RELEASE;
    const xcb_record_client_spec_t clients = XCB_RECORD_CS_ALL_CLIENTS;
    if (auto* error = xcb_request_check(
            state->control, xcb_record_create_context_checked(state->control, context, 0, 1, 1,
                                                              &clients, &range))) {
        free(error);
        return "the X server refused to record the pointer's buttons";
    }
    state->data = xcb::connectDisplay(display, &root);
    if (xcb_connection_has_error(state->data)) {
        return "cannot open the X11 display";
    }
    state->sequence = xcb_record_enable_context(state->data, context).sequence;
    xcb_flush(state->data);
    state_ = std::move(state);
    return {};
}

int XRecordButtons::fd() const {
    return state_ && state_->alive() ? xcb_get_file_descriptor(state_->data) : -1;
}

void XRecordButtons::read() {
    if (!state_ || !state_->alive()) {
        return;
    }
    for (;;) {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        if (!xcb_poll_for_reply(state_->data, state_->sequence, &reply, &error)) {
            return;
        }
        free(error);
        if (!reply) {
            return;
        }
        state_->take(*static_cast<xcb_record_enable_context_reply_t*>(reply));
        free(reply);
    }
}

std::optional<XRecordButtons::Position> XRecordButtons::position(bool press, std::uint32_t time,
                                                                 std::uint8_t button,
                                                                 std::chrono::milliseconds wait) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + wait;
    for (;;) {
        read();
        if (!state_ || !state_->alive()) {
            return std::nullopt;
        }
        if (auto at = state_->take(press, time, button)) {
            return at;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            return std::nullopt;
        }
        pollfd p{fd(), POLLIN, 0};
        ::poll(&p, 1, int(left));
    }
}

} // namespace torvane::platform::input
