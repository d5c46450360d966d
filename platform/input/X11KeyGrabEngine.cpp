#include "platform/input/X11KeyGrabEngine.h"

#include "platform/input/X11GrabWait.h"
#include "platform/windows/XcbSupport.h"

#include <QLoggingCategory>
#include <QMetaObject>
#include <QObject>
#include <array>
#include <bitset>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <vector>
// xkb.h names a member "explicit", which C++ reserves.
#define explicit xkb_explicit
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

namespace torvane::platform::input {

namespace {

Q_LOGGING_CATEGORY(lcKeyGrab, "torvane.input.keygrab")

using Clock = std::chrono::steady_clock;

// A key code and its unshifted symbol in each layout of the keyboard where it is taken (none:
// another key there).
struct GrabbedCode {
    xcb_keycode_t code = 0;
    std::vector<std::optional<std::uint32_t>> perLayout;
};

} // namespace

struct X11KeyGrabEngine::Connection {
    xcb_connection_t* conn = nullptr;
    xcb_window_t root = 0;
    int stopFd = -1;
    // Signalled after a round trip of the GUI thread: waiting for its reply may have read events
    // into the connection's queue that the socket will not announce again.
    int wakeFd = -1;
    std::thread reader;
    // Where the reader hands presses to the GUI thread; made and deleted there.
    std::unique_ptr<QObject> context;
    X11KeyGrabEngine* owner = nullptr;
    Rules rules;

    xkb_context* xkb = nullptr;
    xkb_keymap* keymap = nullptr;
    xkb_state* state = nullptr;
    std::int32_t keyboard = -1;
    std::uint8_t xkbEventBase = 0;

    // Everything below is shared by the GUI thread and the reader.
    mutable std::mutex lock;
    bool broken = false;
    bool grabbed = false;
    std::uint16_t numLock = XCB_MOD_MASK_2;
    std::uint16_t level3 = XCB_MOD_MASK_5;
    std::vector<GrabbedCode> codes;
    // The press the keyboard is frozen on, until it is answered.
    struct Pending {
        std::uint64_t serial = 0;
        xcb_keycode_t code = 0;
        Clock::time_point deadline;
    };
    std::optional<Pending> pending;
    std::uint64_t nextSerial = 1;
    // A taken key still held: the keyboard is ours until its release.
    std::optional<xcb_keycode_t> taken;
    // The grabbed keys known to be down (their release not seen yet).
    std::bitset<256> down;
    std::string lastError;
    int timedOut = 0;

    ~Connection() {
        xcb::endReader(reader, stopFd, nullptr);
        if (wakeFd >= 0) {
            ::close(wakeFd);
        }
        context.reset();
        if (state) {
            xkb_state_unref(state);
        }
        if (keymap) {
            xkb_keymap_unref(keymap);
        }
        if (xkb) {
            xkb_context_unref(xkb);
        }
        if (conn) {
            // Closing the connection gives back every grab it still holds and thaws the keyboard.
            xcb_disconnect(conn);
        }
    }

    void wake() const {
        const std::uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(wakeFd, &one, sizeof one);
    }

    // The modifiers a taken press may carry.
    std::uint16_t allowed() const {
        std::uint16_t mods = XCB_MOD_MASK_LOCK | numLock;
        if (rules.shifted) {
            mods |= XCB_MOD_MASK_SHIFT | level3;
        }
        return mods;
    }

    std::vector<std::uint16_t> modifierSets() const {
        std::vector<std::uint16_t> sets = {0, XCB_MOD_MASK_LOCK, numLock,
                                           std::uint16_t(XCB_MOD_MASK_LOCK | numLock)};
        if (rules.shifted) {
            const auto locks = sets;
            for (std::uint16_t extra : {std::uint16_t(XCB_MOD_MASK_SHIFT), level3,
                                        std::uint16_t(XCB_MOD_MASK_SHIFT | level3)}) {
                for (auto l : locks) {
                    sets.push_back(std::uint16_t(l | extra));
                }
            }
        }
        return sets;
    }

    // Reads the keyboard's mapping: the key codes to grab and the modifiers Num Lock and the
    // third-level shift set.
    bool loadKeymap() {
        auto* map =
            xkb_x11_keymap_new_from_device(xkb, conn, keyboard, XKB_KEYMAP_COMPILE_NO_FLAGS);
        if (!map) {
            return false;
        }
        if (state) {
            xkb_state_unref(state);
        }
        if (keymap) {
            xkb_keymap_unref(keymap);
        }
        keymap = map;
        state = xkb_state_new(map);
        std::vector<GrabbedCode> found;
        std::vector<xcb_keycode_t> numLockKeys;
        std::vector<xcb_keycode_t> level3Keys;
        for (auto code = xkb_keymap_min_keycode(map);
             code <= xkb_keymap_max_keycode(map) && code < 256; ++code) {
            GrabbedCode g{xcb_keycode_t(code), {}};
            bool any = false;
            const auto layouts = xkb_keymap_num_layouts_for_key(map, code);
            for (xkb_layout_index_t layout = 0; layout < layouts; ++layout) {
                const xkb_keysym_t* syms = nullptr;
                const int n = xkb_keymap_key_get_syms_by_level(map, code, layout, 0, &syms);
                std::optional<std::uint32_t> key;
                if (n == 1 && rules.grabs && rules.grabs(syms[0])) {
                    key = syms[0];
                }
                any = any || key.has_value();
                g.perLayout.push_back(key);
                const auto levels = xkb_keymap_num_levels_for_key(map, code, layout);
                for (xkb_level_index_t level = 0; level < levels; ++level) {
                    const int m = xkb_keymap_key_get_syms_by_level(map, code, layout, level, &syms);
                    for (int i = 0; i < m; ++i) {
                        if (syms[i] == XKB_KEY_Num_Lock) {
                            numLockKeys.push_back(xcb_keycode_t(code));
                        } else if (syms[i] == XKB_KEY_ISO_Level3_Shift) {
                            level3Keys.push_back(xcb_keycode_t(code));
                        }
                    }
                }
            }
            if (any) {
                found.push_back(std::move(g));
            }
        }
        codes = std::move(found);
        // The real modifiers that those keys set, as the core modifier mapping says.
        numLock = XCB_MOD_MASK_2;
        level3 = XCB_MOD_MASK_5;
        if (auto* mods =
                xcb_get_modifier_mapping_reply(conn, xcb_get_modifier_mapping(conn), nullptr)) {
            const auto* keys = xcb_get_modifier_mapping_keycodes(mods);
            const int per = mods->keycodes_per_modifier;
            for (int mod = 0; mod < 8; ++mod) {
                for (int i = 0; i < per; ++i) {
                    const auto k = keys[mod * per + i];
                    if (k == 0) {
                        continue;
                    }
                    for (auto n : numLockKeys) {
                        if (k == n) {
                            numLock = std::uint16_t(1u << mod);
                        }
                    }
                    for (auto n : level3Keys) {
                        if (k == n) {
                            level3 = std::uint16_t(1u << mod);
                        }
                    }
                }
            }
            free(mods);
        }
        return true;
    }

    // Passive grabs of every code with each modifier set; all or none. Lock held.
    bool grabKeys() {
        std::vector<xcb_void_cookie_t> cookies;
        const auto sets = modifierSets();
        for (const auto& g : codes) {
            for (auto mods : sets) {
                cookies.push_back(xcb_grab_key_checked(conn, 0, root, mods, g.code,
                                                       XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_SYNC));
            }
        }
        bool refused = false;
        for (auto cookie : cookies) {
            if (auto* error = xcb_request_check(conn, cookie)) {
                if (!refused) {
                    lastError = error->error_code == XCB_ACCESS
                                    ? "another program holds one of " + rules.what
                                    : "the X server refused the grab of " + rules.what +
                                          " (error " + std::to_string(error->error_code) + ")";
                }
                refused = true;
                free(error);
            }
        }
        if (refused || xcb_connection_has_error(conn)) {
            if (!refused) {
                lastError = "the connection to the X11 display broke";
            }
            ungrabKeys();
            return false;
        }
        return true;
    }

    // Ends every passive grab and returns once the server has done so. Lock held.
    void ungrabKeys() {
        const auto sets = modifierSets();
        for (const auto& g : codes) {
            for (auto mods : sets) {
                xcb_ungrab_key(conn, g.code, root, mods);
            }
        }
        free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr));
    }

    // Answers the frozen press. Lock held.
    void answer(bool take) {
        if (!pending) {
            return;
        }
        xcb_allow_events(conn, take ? XCB_ALLOW_ASYNC_KEYBOARD : XCB_ALLOW_REPLAY_KEYBOARD,
                         XCB_CURRENT_TIME);
        xcb_flush(conn);
        if (take) {
            taken = pending->code;
        } else {
            // Its release goes to the app: the next press of the key is a new one.
            down.reset(pending->code);
        }
        pending.reset();
    }

    void run() {
        for (;;) {
            while (auto* event = xcb_poll_for_event(conn)) {
                handle(event);
                free(event);
            }
            if (xcb_connection_has_error(conn)) {
                std::lock_guard guard(lock);
                broken = true;
                grabbed = false;
                pending.reset();
                qCWarning(lcKeyGrab).noquote()
                    << QString::fromStdString(rules.what) << "lost their X11 connection";
                return;
            }
            std::optional<Clock::time_point> deadline;
            {
                std::lock_guard guard(lock);
                if (pending) {
                    deadline = pending->deadline;
                }
            }
            if (!waitForGrabEvents(conn, stopFd, wakeFd, deadline)) {
                return;
            }
            std::lock_guard guard(lock);
            if (pending && Clock::now() >= pending->deadline) {
                // Too slow a decision: the keyboard must not stay frozen.
                ++timedOut;
                answer(false);
            }
        }
    }

    void handle(xcb_generic_event_t* event) {
        const std::uint8_t type = event->response_type & 0x7f;
        if (type == xkbEventBase) {
            const std::uint8_t xkbType = reinterpret_cast<const std::uint8_t*>(event)[1];
            if (xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY || xkbType == XCB_XKB_MAP_NOTIFY) {
                remap();
            }
            return;
        }
        if (type == XCB_KEY_PRESS) {
            press(*reinterpret_cast<const xcb_key_press_event_t*>(event));
        } else if (type == XCB_KEY_RELEASE) {
            const auto& key = *reinterpret_cast<const xcb_key_release_event_t*>(event);
            std::lock_guard guard(lock);
            down.reset(key.detail);
            if (taken == key.detail) {
                taken.reset(); // the grab that the take made ends with this release
            }
        }
    }

    // Another layout or keyboard: the same keys may have other codes now.
    void remap() {
        std::lock_guard guard(lock);
        const bool was = grabbed;
        if (was) {
            ungrabKeys();
        }
        down.reset();
        if (!loadKeymap()) {
            codes.clear();
        }
        // A refused grab is taken again at the next grab().
        grabbed = was && grabKeys();
    }

    // The press's symbol and, when asked for, its text, with its modifiers. Lock held.
    void describe(const xcb_key_press_event_t& key, xkb_layout_index_t layout, Press& p) const {
        if (!state) {
            return;
        }
        // The core state's eight modifier bits are xkbcommon's first eight (real) modifiers.
        xkb_state_update_mask(state, key.state & 0xff, 0, 0, 0, 0, layout);
        p.keysym = xkb_state_key_get_one_sym(state, key.detail);
        if (rules.text) {
            char buffer[64] = {};
            const int n = xkb_state_key_get_utf8(state, key.detail, buffer, sizeof buffer);
            if (n > 0 && std::size_t(n) < sizeof buffer) {
                p.text.assign(buffer, std::size_t(n));
            }
        }
    }

    void press(const xcb_key_press_event_t& key) {
        std::optional<std::pair<std::uint64_t, Press>> ask;
        {
            std::lock_guard guard(lock);
            const bool frozen = !taken.has_value();
            std::optional<std::uint32_t> which;
            const auto layout = xkb_layout_index_t((key.state >> 13) & 3);
            for (const auto& g : codes) {
                if (g.code == key.detail && !g.perLayout.empty()) {
                    which = g.perLayout[layout % g.perLayout.size()];
                }
            }
            const std::uint16_t other = key.state & std::uint16_t(0xff & ~allowed());
            if (other != 0) {
                which.reset();
            }
            // Only the grab's keys are followed: nothing is kept of another key.
            const bool repeat = which && down.test(key.detail);
            if (which) {
                down.set(key.detail);
            }
            Press p;
            if (which) {
                p.base = *which;
                p.isRepeat = repeat;
                describe(key, layout, p);
            }
            if (!frozen) {
                // Under the grab of a key taken and still held, every key comes here without
                // freezing the keyboard: a grab's key is asked about, nothing can be handed on.
                if (which && !repeat) {
                    ask = {{0, std::move(p)}};
                }
            } else if (!which) {
                // Grabbed for another layout or with other modifiers: not one of the keys here.
                pending = Pending{0, key.detail, Clock::now()};
                answer(false);
            } else {
                pending = Pending{nextSerial++, key.detail, Clock::now() + decisionTimeout};
                ask = {{pending->serial, std::move(p)}};
            }
        }
        if (ask && context) {
            auto* owner = this->owner;
            QMetaObject::invokeMethod(
                context.get(), [owner, ask] { owner->decide(ask->first, ask->second); },
                Qt::QueuedConnection);
        }
    }
};

X11KeyGrabEngine::X11KeyGrabEngine(std::string display, Rules rules)
    : display_(std::move(display))
    , rules_(std::move(rules)) {}

X11KeyGrabEngine::~X11KeyGrabEngine() {
    ungrab();
}

bool X11KeyGrabEngine::connect() {
    if (connection_ && !connection_->broken) {
        return true;
    }
    connection_.reset();
    auto c = std::make_shared<Connection>();
    c->owner = this;
    c->rules = rules_;
    c->conn = xcb::connectDisplay(display_, &c->root);
    auto fail = [&](std::string why) {
        connectError_ = std::move(why);
        return false;
    };
    if (xcb_connection_has_error(c->conn)) {
        return fail("cannot connect to the X11 display");
    }
    std::uint16_t major = 0;
    std::uint16_t minor = 0;
    std::uint8_t error = 0;
    if (!xkb_x11_setup_xkb_extension(
            c->conn, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
            XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, &major, &minor, &c->xkbEventBase, &error)) {
        return fail("the X server has no XKB extension");
    }
    c->keyboard = xkb_x11_get_core_keyboard_device_id(c->conn);
    c->xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (c->keyboard < 0 || !c->xkb || !c->loadKeymap()) {
        return fail("cannot read the keyboard's mapping");
    }
    // A held key repeats as presses alone, so a repeat is a press of a key that is down.
    const std::uint32_t repeat = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    auto* flags = xcb_xkb_per_client_flags_reply(
        c->conn,
        xcb_xkb_per_client_flags(c->conn, XCB_XKB_ID_USE_CORE_KBD, repeat, repeat, 0, 0, 0),
        nullptr);
    const bool detectable = flags && (flags->value & repeat);
    free(flags);
    if (!detectable) {
        return fail("the X server cannot tell a held key's repeats");
    }
    const std::uint16_t events =
        XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
    xcb_xkb_select_events(c->conn, std::uint16_t(c->keyboard), events, 0, events, 0xff, 0xff,
                          nullptr);
    c->stopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    c->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (c->stopFd < 0 || c->wakeFd < 0) {
        return fail("cannot make the reader of " + rules_.what);
    }
    c->context = std::make_unique<QObject>();
    auto* raw = c.get();
    c->reader = std::thread([raw] {
        pthread_setname_np(pthread_self(), raw->rules.threadName.substr(0, 15).c_str());
        raw->run();
    });
    connection_ = std::move(c);
    return true;
}

bool X11KeyGrabEngine::grab() {
    if (grabbed()) {
        return true;
    }
    if (!connect()) {
        return false;
    }
    bool grabbed = false;
    {
        std::lock_guard guard(connection_->lock);
        connection_->grabbed = connection_->grabKeys();
        grabbed = connection_->grabbed;
    }
    connection_->wake();
    return grabbed;
}

void X11KeyGrabEngine::ungrab() {
    if (!connection_) {
        return;
    }
    std::lock_guard guard(connection_->lock);
    if (connection_->broken) {
        return;
    }
    struct Wake {
        Connection& c;
        ~Wake() { c.wake(); }
    } wake{*connection_};
    // A press still frozen goes on to the app; a taken key still held gives its release back.
    connection_->answer(false);
    if (connection_->taken) {
        xcb_ungrab_keyboard(connection_->conn, XCB_CURRENT_TIME);
        connection_->taken.reset();
    }
    if (connection_->grabbed) {
        connection_->grabbed = false;
        connection_->ungrabKeys();
    } else {
        free(xcb_get_input_focus_reply(connection_->conn, xcb_get_input_focus(connection_->conn),
                                       nullptr));
    }
    connection_->down.reset();
}

bool X11KeyGrabEngine::grabbed() const {
    if (!connection_) {
        return false;
    }
    std::lock_guard guard(connection_->lock);
    return connection_->grabbed;
}

std::string X11KeyGrabEngine::lastError() const {
    if (!connection_) {
        return connectError_;
    }
    std::lock_guard guard(connection_->lock);
    return connection_->lastError.empty() ? connectError_ : connection_->lastError;
}

int X11KeyGrabEngine::timedOut() const {
    if (!connection_) {
        return 0;
    }
    std::lock_guard guard(connection_->lock);
    return connection_->timedOut;
}

void X11KeyGrabEngine::decide(std::uint64_t serial, const Press& press) {
    const bool take = decide_ && decide_(press);
    if (serial == 0 || !connection_) {
        return;
    }
    std::lock_guard guard(connection_->lock);
    if (connection_->pending && connection_->pending->serial == serial) {
        connection_->answer(take);
    }
}

} // namespace torvane::platform::input
