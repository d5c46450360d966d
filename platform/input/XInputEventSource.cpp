#include "platform/input/XInputEventSource.h"

#include "platform/input/XInputSupport.h"
#include "platform/input/XRecordButtons.h"
#include "platform/windows/XcbSupport.h"

#include <QLoggingCategory>
#include <array>
#include <bitset>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <future>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xinput.h>
// xkb.h names a member "explicit", which C++ reserves.
#define explicit xkb_explicit
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

Q_LOGGING_CATEGORY(lcInput, "torvane.input")

namespace torvane::platform::input {

namespace {

// The thread's name as the Parts of the app name it; the system keeps 15 characters.
constexpr const char* threadName = "observer.input-tap";

// How X's pointer buttons become the listener's events. Keys are told apart by their symbol
// (a modifier key reports a change of the modifiers, any other key a press or a release), and
// pointer motion is reported only as a drag, while the left button is down.
struct ButtonRow {
    std::uint16_t xEvent;
    std::uint32_t button;
    InputEventType type;
};
constexpr std::array<ButtonRow, 8> buttonTable = {{
    {XCB_INPUT_RAW_BUTTON_PRESS, 1, InputEventType::leftMouseDown},
    {XCB_INPUT_RAW_BUTTON_RELEASE, 1, InputEventType::leftMouseUp},
    {XCB_INPUT_RAW_BUTTON_PRESS, 3, InputEventType::rightMouseDown},
    {XCB_INPUT_RAW_BUTTON_RELEASE, 3, InputEventType::rightMouseUp},
    // The wheel: one press per notch (a release follows and says nothing more).
    {XCB_INPUT_RAW_BUTTON_PRESS, 4, InputEventType::scrollWheel},
    {XCB_INPUT_RAW_BUTTON_PRESS, 5, InputEventType::scrollWheel},
    {XCB_INPUT_RAW_BUTTON_PRESS, 6, InputEventType::scrollWheel},
    {XCB_INPUT_RAW_BUTTON_PRESS, 7, InputEventType::scrollWheel},
}};

// One wheel notch scrolls about a line.
constexpr double pointsPerNotch = 10;
// Two presses of a button this close in time and place make a double click.
constexpr double doubleClickSeconds = 0.5;
constexpr double doubleClickDistance = 4;
// How long a raw press or release waits for the server's recorded copy of it, which comes in
// the same flush of the server's output when all is well.
constexpr std::chrono::milliseconds recordedWait{50};

bool isModifierKey(xkb_keysym_t sym) {
    return (sym >= XKB_KEY_Shift_L && sym <= XKB_KEY_Hyper_R) || sym == XKB_KEY_ISO_Level3_Shift ||
           sym == XKB_KEY_ISO_Level5_Shift || sym == XKB_KEY_Mode_switch;
}

double now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

struct XInputEventSource::Listener {
    std::string display;
    Sink sink;
    int stopFd = -1;
    std::thread thread;

    // Used only on the listener's thread.
    xcb_connection_t* conn = nullptr;
    xcb_window_t root = 0;
    std::uint8_t xiOpcode = 0;
    std::uint8_t xkbEventBase = 0;
    std::int32_t keyboard = -1;
    xkb_context* context = nullptr;
    xkb_keymap* keymap = nullptr;
    xkb_state* state = nullptr;
    std::bitset<256> keysDown;
    // Where the buttons went down and up; when the server records none, the pointer is asked.
    XRecordButtons buttons;
    bool leftDown = false;
    bool motionSelected = false;
    // Whether the server took the selection of motion while the left button was still down:
    // from then on every motion of the drag comes as a raw event.
    bool dragFollowed = false;
    std::int64_t eventCounter = 0;
    struct Press {
        std::int64_t number = 0;
        std::int64_t clicks = 0;
        double x = 0;
        double y = 0;
    };
    std::array<Press, 2> presses; // left, right
    struct LastClick {
        std::uint32_t button = 0;
        double time = -1e9;
        double x = 0;
        double y = 0;
        std::int64_t count = 0;
    } lastClick;

    ~Listener() {
        if (state) {
            xkb_state_unref(state);
        }
        if (keymap) {
            xkb_keymap_unref(keymap);
        }
        if (context) {
            xkb_context_unref(context);
        }
        if (conn) {
            xcb_disconnect(conn);
        }
        if (stopFd >= 0) {
            ::close(stopFd);
        }
    }

    // Installs the listener; an empty text when it is in place, else why it is not.
    std::string install() {
        conn = xcb::connectDisplay(display, &root);
        if (xcb_connection_has_error(conn)) {
            return "cannot open the X11 display";
        }

        int minor = 0;
        if (auto error = queryXInput2(conn, &xiOpcode, &minor); !error.empty()) {
            return error;
        }

        std::uint16_t xkbMajor = 0;
        std::uint16_t xkbMinor = 0;
        std::uint8_t xkbError = 0;
        if (!xkb_x11_setup_xkb_extension(conn, XKB_X11_MIN_MAJOR_XKB_VERSION,
                                         XKB_X11_MIN_MINOR_XKB_VERSION,
                                         XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, &xkbMajor, &xkbMinor,
                                         &xkbEventBase, &xkbError)) {
            return "the X server has no XKB extension";
        }
        keyboard = xkb_x11_get_core_keyboard_device_id(conn);
        context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        if (keyboard < 0 || !context || !loadKeymap()) {
            return "cannot read the keyboard's mapping";
        }
        // Keymap changes (another layout, another keyboard) rebuild the state.
        const std::uint16_t events =
            XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
        xcb_xkb_select_events(conn, std::uint16_t(keyboard), events, 0, events, 0xff, 0xff,
                              nullptr);

        auto* error = xcb_request_check(conn, selectRawEvents(false));
        if (error) {
            free(error);
            return "the X server refused to report raw input events";
        }
        if (auto why = buttons.start(display); !why.empty()) {
            qCWarning(lcInput).noquote()
                << "presses are placed where the pointer is when they are read:"
                << QString::fromStdString(why);
        }
        return {};
    }

    // The raw events listened to. Motion is reported only as a drag, so it is selected only
    // while the left button is down: a pointer moving with no button held (or resting) costs
    // the app nothing.
    xcb_void_cookie_t selectRawEvents(bool motion) {
        struct {
            xcb_input_event_mask_t head;
            std::uint32_t bits;
        } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
               XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE |
                   XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS |
                   XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE |
                   (motion ? std::uint32_t(XCB_INPUT_XI_EVENT_MASK_RAW_MOTION) : 0u)};
        return xcb_input_xi_select_events_checked(conn, root, 1, &mask.head);
    }

    void followDrags(bool on) {
        if (on == motionSelected) {
            return;
        }
        motionSelected = on;
        xcb_discard_reply(conn, selectRawEvents(on).sequence);
        xcb_flush(conn);
    }

    struct Point {
        double x = 0;
        double y = 0;
    };

    // The server takes the selection of motion some time after the press (once this thread has
    // read the press, and when the server gets round to this connection), and motion before that
    // raises no raw event: under load a drag's start, or a quick drag as a whole, would go
    // unreported. The pointer asked for after the selection is where that motion took it.
    // `pointer` is a query sent after the selection.
    void catchUpDrag(xcb_query_pointer_cookie_t pointer,
                     const xcb_input_raw_key_press_event_t& raw) {
        auto* reply = xcb_query_pointer_reply(conn, pointer, nullptr);
        if (!reply) {
            return;
        }
        const Point at{double(reply->root_x), double(reply->root_y)};
        dragFollowed = reply->mask & XCB_KEY_BUT_MASK_BUTTON_1;
        free(reply);
        if (dragFollowed && (at.x != presses[0].x || at.y != presses[0].y)) {
            dragged(raw, at);
        }
    }

    // A motion of the left button's drag, to `to` or else where the pointer is now.
    void dragged(const xcb_input_raw_key_press_event_t& raw, std::optional<Point> to = {}) {
        InputEvent e;
        e.type = InputEventType::leftMouseDragged;
        e.buttonNumber = 0;
        e.eventNumber = presses[0].number;
        e.clickCount = presses[0].clicks;
        e.pressure = 1;
        if (to) {
            e.x = to->x;
            e.y = to->y;
        }
        send(e, raw, !to);
    }

    bool loadKeymap() {
        auto* map =
            xkb_x11_keymap_new_from_device(context, conn, keyboard, XKB_KEYMAP_COMPILE_NO_FLAGS);
        if (!map) {
            return false;
        }
        auto* fresh = xkb_x11_state_new_from_device(map, conn, keyboard);
        if (!fresh) {
            xkb_keymap_unref(map);
            return false;
        }
        if (state) {
            // The server's state is that of now, ahead of the key events still queued here (a
            // switch of keyboards comes before the first key of the new one, and the keys after
            // it may have reached the server already): the modifiers go on as the events so far
            // left them.
            xkb_state_update_mask(fresh, xkb_state_serialize_mods(state, XKB_STATE_MODS_DEPRESSED),
                                  xkb_state_serialize_mods(state, XKB_STATE_MODS_LATCHED),
                                  xkb_state_serialize_mods(state, XKB_STATE_MODS_LOCKED),
                                  xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_DEPRESSED),
                                  xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_LATCHED),
                                  xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_LOCKED));
            xkb_state_unref(state);
        }
        if (keymap) {
            xkb_keymap_unref(keymap);
        }
        keymap = map;
        state = fresh;
        keysDown.reset();
        return true;
    }

    void run() {
        for (;;) {
            while (auto* event = xcb_poll_for_event(conn)) {
                handle(event);
                free(event);
            }
            if (xcb_connection_has_error(conn)) {
                qCWarning(lcInput) << "the input listener lost its X11 connection";
                return;
            }
            pollfd fds[3] = {{xcb_get_file_descriptor(conn), POLLIN, 0},
                             {stopFd, POLLIN, 0},
                             {buttons.fd(), POLLIN, 0}};
            if (::poll(fds, buttons.fd() >= 0 ? 3 : 2, -1) < 0 && errno != EINTR) {
                return;
            }
            if (fds[1].revents & POLLIN) {
                return;
            }
            buttons.read();
        }
    }

    std::uint64_t flags() const {
        auto active = [&](const char* name, xkb_state_component which) {
            return xkb_state_mod_name_is_active(state, name, which) > 0;
        };
        std::uint64_t f = 0;
        if (active(XKB_MOD_NAME_CAPS, XKB_STATE_MODS_LOCKED)) {
            f |= modifierFlags::capsLock;
        }
        if (active(XKB_MOD_NAME_SHIFT, XKB_STATE_MODS_EFFECTIVE)) {
            f |= modifierFlags::shift;
        }
        if (active(XKB_MOD_NAME_CTRL, XKB_STATE_MODS_EFFECTIVE)) {
            f |= modifierFlags::control;
        }
        if (active(XKB_MOD_NAME_ALT, XKB_STATE_MODS_EFFECTIVE)) {
            f |= modifierFlags::option;
        }
        if (active(XKB_MOD_NAME_LOGO, XKB_STATE_MODS_EFFECTIVE)) {
            f |= modifierFlags::command;
        }
        return f;
    }

    void locate(InputEvent& e) const {
        auto* pointer = xcb_query_pointer_reply(conn, xcb_query_pointer(conn, root), nullptr);
        if (pointer) {
            e.x = pointer->root_x;
            e.y = pointer->root_y;
            free(pointer);
        }
    }

    void handle(xcb_generic_event_t* event) {
        const std::uint8_t type = event->response_type & 0x7f;
        if (type == xkbEventBase) {
            const std::uint8_t xkbType = reinterpret_cast<const std::uint8_t*>(event)[1];
            if (xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY || xkbType == XCB_XKB_MAP_NOTIFY) {
                loadKeymap();
            }
            return;
        }
        if (type != XCB_GE_GENERIC) {
            return;
        }
        auto* generic = reinterpret_cast<xcb_ge_generic_event_t*>(event);
        if (generic->extension != xiOpcode) {
            return;
        }
        // Key, button and motion raw events share one layout.
        auto* raw = reinterpret_cast<xcb_input_raw_key_press_event_t*>(event);
        switch (generic->event_type) {
        case XCB_INPUT_RAW_KEY_PRESS:
        case XCB_INPUT_RAW_KEY_RELEASE:
            key(*raw, generic->event_type == XCB_INPUT_RAW_KEY_PRESS);
            break;
        case XCB_INPUT_RAW_BUTTON_PRESS:
        case XCB_INPUT_RAW_BUTTON_RELEASE:
            button(*raw, generic->event_type);
            break;
        case XCB_INPUT_RAW_MOTION:
            if (leftDown) {
                dragged(*raw);
            }
            break;
        default:
            break;
        }
    }

    void key(const xcb_input_raw_key_press_event_t& raw, bool press) {
        const xkb_keycode_t code = raw.detail;
        if (code >= keysDown.size()) {
            return;
        }
        InputEvent e;
        e.keyCode = code;
        e.keysym = xkb_state_key_get_one_sym(state, code);
        const bool modifier = isModifierKey(e.keysym);
        e.isRepeat = press && keysDown[code];
        keysDown[code] = press;
        if (!modifier) {
            char text[64];
            const int n = xkb_state_key_get_utf8(state, code, text, sizeof text);
            if (n > 0 && std::size_t(n) < sizeof text) {
                e.text.assign(text, std::size_t(n));
            }
        }
        if (!e.isRepeat) {
            xkb_state_update_key(state, code, press ? XKB_KEY_DOWN : XKB_KEY_UP);
        } else if (modifier) {
            return; // a held modifier changes nothing
        }
        e.type = modifier ? InputEventType::flagsChanged
                          : (press ? InputEventType::keyDown : InputEventType::keyUp);
        send(e, raw);
    }

    void button(const xcb_input_raw_key_press_event_t& raw, std::uint16_t xEvent) {
        const ButtonRow* row = nullptr;
        for (auto& r : buttonTable) {
            if (r.xEvent == xEvent && r.button == raw.detail) {
                row = &r;
            }
        }
        if (!row) {
            return; // the middle button, back and forward, the wheel's releases
        }
        InputEvent e;
        e.type = row->type;
        if (e.type == InputEventType::scrollWheel) {
            e.deltaY = raw.detail == 4 ? pointsPerNotch : raw.detail == 5 ? -pointsPerNotch : 0;
            e.deltaX = raw.detail == 6 ? pointsPerNotch : raw.detail == 7 ? -pointsPerNotch : 0;
            send(e, raw);
            return;
        }
        const bool left = raw.detail == 1;
        const bool press = xEvent == XCB_INPUT_RAW_BUTTON_PRESS;
        auto& held = presses[left ? 0 : 1];
        e.buttonNumber = left ? 0 : 1;
        if (const auto at =
                buttons.position(press, raw.time, std::uint8_t(raw.detail), recordedWait)) {
            e.x = at->x;
            e.y = at->y;
        } else {
            locate(e);
        }
        if (press) {
            const double t = now();
            const bool again = lastClick.button == raw.detail &&
                               t - lastClick.time <= doubleClickSeconds &&
                               std::abs(e.x - lastClick.x) <= doubleClickDistance &&
                               std::abs(e.y - lastClick.y) <= doubleClickDistance;
            lastClick = {raw.detail, t, e.x, e.y, again ? lastClick.count + 1 : 1};
            held = {++eventCounter, lastClick.count, e.x, e.y};
        }
        e.eventNumber = held.number;
        e.clickCount = held.clicks;
        e.pressure = press ? 1 : 0;
        if (!left) {
            send(e, raw, false);
            return;
        }
        const bool wasDown = leftDown;
        leftDown = press;
        if (press) {
            followDrags(true);
            const auto pointer = xcb_query_pointer(conn, root);
            xcb_flush(conn);
            send(e, raw, false);
            catchUpDrag(pointer, raw);
            return;
        }
        // A drag over before the server took the selection of motion moved the pointer unseen
        // from the press to the release.
        if (wasDown && !dragFollowed && (e.x != held.x || e.y != held.y)) {
            dragged(raw, Point{e.x, e.y});
        }
        dragFollowed = false;
        followDrags(false);
        send(e, raw, false);
    }

    void send(InputEvent& e, const xcb_input_raw_key_press_event_t& raw,
              bool needsPosition = true) {
        if (needsPosition) {
            locate(e);
        }
        e.flags = flags();
        e.sourceDevice = raw.sourceid;
        e.serverTime = raw.time;
        sink(std::move(e));
    }
};

XInputEventSource::XInputEventSource(std::string display,
                                     std::function<std::optional<double>()> idle)
    : display_(std::move(display))
    , idle_(std::move(idle)) {}

XInputEventSource::~XInputEventSource() {
    stop();
}

bool XInputEventSource::start(Sink sink) {
    if (listener_) {
        return false;
    }
    auto listener = std::make_unique<Listener>();
    listener->display = display_;
    listener->sink = std::move(sink);
    listener->stopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (listener->stopFd < 0) {
        lastError_ = "cannot make the listener's stop signal";
        return false;
    }
    std::promise<std::string> installed;
    auto result = installed.get_future();
    auto* l = listener.get();
    listener->thread = std::thread([l, &installed] {
        pthread_setname_np(pthread_self(), std::string(threadName).substr(0, 15).c_str());
        auto error = l->install();
        const bool ok = error.empty();
        installed.set_value(std::move(error));
        if (ok) {
            l->run();
        }
    });
    lastError_ = result.get();
    if (!lastError_.empty()) {
        listener->thread.join();
        qCWarning(lcInput).noquote()
            << "the input listener is not running:" << QString::fromStdString(lastError_);
        return false;
    }
    listener_ = std::move(listener);
    return true;
}

void XInputEventSource::stop() {
    if (!listener_) {
        return;
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(listener_->stopFd, &one, sizeof one);
    listener_->thread.join();
    listener_.reset();
}

std::optional<double> XInputEventSource::secondsSinceLastInput() const {
    return idle_ ? idle_() : std::nullopt;
}

std::string XInputEventSource::lastError() const {
    return lastError_;
}

} // namespace torvane::platform::input
