#include "platform/input/X11InputDesktop.h"

#include "platform/windows/XcbSupport.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <map>
#include <mutex>
#include <poll.h>
#include <set>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <xcb/composite.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace torvane::platform::input {

namespace {

using xcb::Reply;

enum AtomName {
    netActiveWindow,
    netWmPid,
    netWmState,
    netWmStateHidden,
    netMoveResizeWindow,
    wmState,
    wmChangeState,
    timeProbe,
    xdndSelection,
    targets,
    syncReply,
    atomCount,
};

constexpr const char* atomNames[atomCount] = {
    "_NET_ACTIVE_WINDOW",     "_NET_WM_PID", "_NET_WM_STATE",       "_NET_WM_STATE_HIDDEN",
    "_NET_MOVERESIZE_WINDOW", "WM_STATE",    "WM_CHANGE_STATE",     "_TORVANE_INPUT_TIME",
    "XdndSelection",          "TARGETS",     "_TORVANE_INPUT_SYNC",
};

constexpr std::uint32_t keysymReturn = 0xff0d;
constexpr std::uint32_t keysymTab = 0xff09;
constexpr std::uint32_t keysymShiftL = 0xffe1;
constexpr std::uint8_t iconicState = 3;
// How long an app that does not answer the read check below gets to read keys typed through a
// lent key before the key is given back, and how long one that does may take to answer.
constexpr auto lentKeySettle = std::chrono::milliseconds(100);
constexpr auto readCheckDeadline = std::chrono::seconds(2);
// The region off the screens starts this far right of the root window.
constexpr int agentRegionGap = 64;
constexpr int agentRegionWidth = 1920;
constexpr int agentRegionHeight = 1080;

double secondsNow() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The keysym of a character: Latin-1 keeps its code, the rest of Unicode is offset.
std::uint32_t keysymOf(char32_t c) {
    if (c == U'\n' || c == U'\r') {
        return keysymReturn;
    }
    if (c == U'\t') {
        return keysymTab;
    }
    if ((c >= 0x20 && c < 0x7f) || (c >= 0xa0 && c <= 0xff)) {
        return std::uint32_t(c);
    }
    return 0x01000000u + std::uint32_t(c);
}

std::vector<char32_t> codePoints(std::u16string_view text) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xd800 && c < 0xdc00 && i + 1 < text.size() && text[i + 1] >= 0xdc00 &&
            text[i + 1] < 0xe000) {
            c = 0x10000 + ((c - 0xd800) << 10) + (text[i + 1] - 0xdc00);
            ++i;
        }
        out.push_back(c);
    }
    return out;
}

PostError unreachable(std::string reason) {
    return {PostError::Kind::unreachable, std::move(reason)};
}

std::string pointText(Point p) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "(%.0f, %.0f)", p.x, p.y);
    return buffer;
}

} // namespace

struct X11InputDesktop::Impl {
    const windows::WindowServer* windows = nullptr;
    xcb_connection_t* conn = nullptr;
    xcb_window_t root = 0;
    std::uint16_t rootWidth = 0;
    std::uint16_t rootHeight = 0;
    xcb_window_t helper = 0;
    std::array<xcb_atom_t, atomCount> atoms{};
    bool xtest = false;
    bool composite = false;
    // Server time = local milliseconds + offset.
    std::int64_t timeOffset = 0;
    mutable std::recursive_mutex mutex;

    // The keyboard map.
    std::uint8_t minKeycode = 8;
    std::uint8_t maxKeycode = 255;
    int perKeycode = 0;
    std::vector<xcb_keysym_t> keysyms;
    // Keys lent to characters: keycode → keysym, and when they were last typed.
    std::map<std::uint8_t, std::uint32_t> lent;
    std::chrono::steady_clock::time_point lastLentUse;
    // The windows that got keys typed through lent keys (0 for the global route's).
    std::set<xcb_window_t> lentReaders;
    // Where apps answer the read check: a window of a connection of its own.
    xcb_connection_t* syncConn = nullptr;
    xcb_window_t syncWindow = 0;
    std::vector<std::uint8_t> spare;

    // Buttons held down by posted events, per window they went to (0 for the global route).
    std::map<xcb_window_t, std::uint16_t> buttons;
    // The active window when a synthetic focus was opened.
    std::map<xcb_window_t, std::optional<xcb_window_t>> focusOpenedOver;
    std::set<xcb_window_t> pinned;
    mutable std::optional<double> lastLeftDownSeen;

    // Activation watchers.
    std::mutex watchMutex;
    std::map<WatchToken, std::function<void(std::optional<ProcessID>)>> watchers;
    WatchToken nextToken = 1;
    std::thread watcher;
    int wake = -1;
    std::atomic<bool> stopping{false};
    std::string displayName;

    ~Impl() {
        if (watcher.joinable()) {
            stopping = true;
            std::uint64_t one = 1;
            [[maybe_unused]] auto n = ::write(wake, &one, sizeof one);
            watcher.join();
        }
        if (wake >= 0) {
            ::close(wake);
        }
        if (conn) {
            restoreLent(false);
            xcb_disconnect(conn);
        }
        if (syncConn) {
            xcb_disconnect(syncConn);
        }
    }

    xcb_atom_t atom(AtomName n) const { return atoms[n]; }

    std::uint32_t serverTime() const {
        using namespace std::chrono;
        auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
        return std::uint32_t(ms + timeOffset);
    }

    // Reads the server's clock once: a property change on our own window is stamped with it.
    void readServerTime() {
        using namespace std::chrono;
        xcb_change_property(conn, XCB_PROP_MODE_APPEND, helper, atom(timeProbe), XCB_ATOM_STRING, 8,
                            0, nullptr);
        xcb_flush(conn);
        auto local = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
        while (auto* event = xcb_wait_for_event(conn)) {
            bool found = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY;
            if (found) {
                auto* p = reinterpret_cast<xcb_property_notify_event_t*>(event);
                timeOffset = std::int64_t(p->time) - local;
            }
            free(event);
            if (found) {
                return;
            }
        }
    }

    std::optional<std::uint32_t> cardinal(xcb_window_t w, xcb_atom_t property,
                                          xcb_atom_t type) const {
        Reply r(xcb_get_property_reply(conn, xcb_get_property(conn, 0, w, property, type, 0, 1),
                                       nullptr));
        if (r && r->format == 32 && xcb_get_property_value_length(r.p) == 4) {
            return *static_cast<std::uint32_t*>(xcb_get_property_value(r.p));
        }
        return std::nullopt;
    }

    void clientMessage(xcb_window_t window, xcb_atom_t type, std::array<std::uint32_t, 5> data) {
        xcb::sendWindowManagerMessage(conn, root, window, type, data);
    }

    bool exists(xcb_window_t window) const {
        Reply g(xcb_get_geometry_reply(conn, xcb_get_geometry(conn, window), nullptr));
        return bool(g);
    }

    std::optional<Rect> frame(xcb_window_t window) const {
        auto gc = xcb_get_geometry(conn, window);
        auto tc = xcb_translate_coordinates(conn, window, root, 0, 0);
        Reply g(xcb_get_geometry_reply(conn, gc, nullptr));
        Reply t(xcb_translate_coordinates_reply(conn, tc, nullptr));
        if (!g || !t) {
            return std::nullopt;
        }
        return Rect{double(t->dst_x), double(t->dst_y), double(g->width), double(g->height)};
    }

    std::optional<xcb_window_t> active() const {
        auto v = cardinal(root, atom(netActiveWindow), XCB_ATOM_WINDOW);
        return v && *v ? std::optional<xcb_window_t>(*v) : std::nullopt;
    }

    std::vector<windows::WindowInfo> list(std::uint32_t options) const {
        return windows->windowList(options, 0).value_or(std::vector<windows::WindowInfo>{});
    }

    std::optional<xcb_window_t> topLevel(xcb_window_t window) const {
        return xcb::topLevelWindow(conn, root, window);
    }

    // The deepest subwindow of `window` at a point relative to it, and the point relative to
    // that subwindow.
    std::pair<xcb_window_t, Point> deepest(xcb_window_t window, Point local) const {
        xcb_window_t current = window;
        Point p = local;
        for (int depth = 0; depth < 16; ++depth) {
            Reply t(xcb_translate_coordinates_reply(
                conn,
                xcb_translate_coordinates(conn, current, current, std::int16_t(p.x),
                                          std::int16_t(p.y)),
                nullptr));
            if (!t || t->child == XCB_NONE) {
                break;
            }
            Reply g(xcb_translate_coordinates_reply(
                conn, xcb_translate_coordinates(conn, t->child, current, 0, 0), nullptr));
            if (!g) {
                break;
            }
            p = Point{p.x - g->dst_x, p.y - g->dst_y};
            current = t->child;
        }
        return {current, p};
    }

    // The window of a process that shows a screen point, front to back.
    std::optional<std::pair<xcb_window_t, Point>> processWindowAt(ProcessID pid, Point at) const {
        for (auto& w : list(windows::onScreenOnly)) {
            if (w.ownerPID == pid && w.number && w.bounds && at.x >= w.bounds->x &&
                at.y >= w.bounds->y && at.x < w.bounds->maxX() && at.y < w.bounds->maxY()) {
                return std::pair{xcb_window_t(*w.number),
                                 Point{at.x - w.bounds->x, at.y - w.bounds->y}};
            }
        }
        return std::nullopt;
    }

    // The window of a process that takes its keys: the active one when it is the process's,
    // else its front window.
    std::optional<xcb_window_t> processKeyWindow(ProcessID pid) const {
        auto current = active();
        auto all = list(windows::onScreenOnly);
        for (auto& w : all) {
            if (w.ownerPID == pid && w.number && current == *w.number) {
                return *w.number;
            }
        }
        for (auto& w : all) {
            if (w.ownerPID == pid && w.number) {
                return xcb_window_t(*w.number);
            }
        }
        return std::nullopt;
    }

    // The window a key route's keys go to (none for the global route), with a fresh copy of
    // the keyboard map.
    std::variant<xcb_window_t, PostError> keyTarget(const Route& route) {
        if (route.kind == Route::Kind::global && !xtest) {
            return PostError{PostError::Kind::create, "the X server has no XTEST extension"};
        }
        xcb_window_t window = route.window;
        if (route.kind == Route::Kind::process) {
            auto w = processKeyWindow(route.pid);
            if (!w) {
                return unreachable("process " + std::to_string(route.pid) +
                                   " has no window on screen to take keys");
            }
            window = *w;
        }
        readKeymap();
        return window;
    }

    // --- Keyboard map ---

    void readKeymap() {
        auto* setup = xcb_get_setup(conn);
        minKeycode = setup->min_keycode;
        maxKeycode = setup->max_keycode;
        Reply r(xcb_get_keyboard_mapping_reply(
            conn,
            xcb_get_keyboard_mapping(conn, minKeycode, std::uint8_t(maxKeycode - minKeycode + 1)),
            nullptr));
        if (!r) {
            return;
        }
        perKeycode = r->keysyms_per_keycode;
        auto* syms = xcb_get_keyboard_mapping_keysyms(r.p);
        keysyms.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(r.p));
        // Spare keys: those with no symbol now (another client may have given them one since)
        // and those lent by us.
        spare.clear();
        for (int code = maxKeycode; code >= minKeycode; --code) {
            if (lent.count(std::uint8_t(code)) || symbolsOf(std::uint8_t(code)).empty()) {
                spare.push_back(std::uint8_t(code));
            }
        }
    }

    std::vector<std::uint32_t> symbolsOf(std::uint8_t code) const {
        std::vector<std::uint32_t> out;
        if (perKeycode == 0) {
            return out;
        }
        std::size_t base = std::size_t(code - minKeycode) * std::size_t(perKeycode);
        for (int i = 0; i < perKeycode && base + std::size_t(i) < keysyms.size(); ++i) {
            if (keysyms[base + std::size_t(i)] != 0) {
                out.push_back(keysyms[base + std::size_t(i)]);
            }
        }
        return out;
    }

    struct Key {
        std::uint8_t code = 0;
        bool shift = false;
    };

    // A key of the map that gives the keysym on its first or second level.
    std::optional<Key> findKey(std::uint32_t keysym) const {
        if (perKeycode == 0) {
            return std::nullopt;
        }
        for (int level = 0; level < std::min(perKeycode, 2); ++level) {
            for (int code = minKeycode; code <= maxKeycode; ++code) {
                std::size_t i =
                    std::size_t(code - minKeycode) * std::size_t(perKeycode) + std::size_t(level);
                if (i < keysyms.size() && keysyms[i] == keysym) {
                    return Key{std::uint8_t(code), level == 1};
                }
            }
        }
        return std::nullopt;
    }

    void mapKey(std::uint8_t code, std::uint32_t keysym) {
        std::vector<xcb_keysym_t> row(std::size_t(perKeycode), 0);
        if (keysym != 0) {
            row[0] = keysym;
            if (perKeycode > 1) {
                row[1] = keysym;
            }
        }
        xcb_change_keyboard_mapping(conn, 1, code, std::uint8_t(perKeycode), row.data());
        std::size_t base = std::size_t(code - minKeycode) * std::size_t(perKeycode);
        std::copy(row.begin(), row.end(), keysyms.begin() + std::ptrdiff_t(base));
    }

    // The key that types a keysym, lending a spare key when the map has none.
    std::optional<Key> keyFor(std::uint32_t keysym) {
        if (auto k = findKey(keysym)) {
            return k;
        }
        if (perKeycode == 0) {
            return std::nullopt;
        }
        std::optional<std::uint8_t> code;
        for (auto c : spare) {
            if (!lent.count(c)) {
                code = c;
                break;
            }
        }
        if (!code) {
            // Every spare key is lent: give them all back once the apps read the keys typed
            // with them, then lend again.
            restoreLent(true);
            if (spare.empty()) {
                return std::nullopt;
            }
            code = spare.front();
        }
        mapKey(*code, keysym);
        lent[*code] = keysym;
        return Key{*code, false};
    }

    void noteLentUse(xcb_window_t window) {
        lastLentUse = std::chrono::steady_clock::now();
        lentReaders.insert(window);
    }

    // Whether the app of a window has handled every event sent to it before this call. The
    // check is a request for the drag-and-drop selection, which the app answers (refusing
    // it) when it gets to it, after the events sent before; an app that does not answer
    // within the deadline fails the check.
    bool readEverything(xcb_window_t window) {
        if (!syncConn) {
            return false;
        }
        xcb_selection_request_event_t request{};
        request.response_type = XCB_SELECTION_REQUEST;
        request.time = serverTime();
        request.owner = window;
        request.requestor = syncWindow;
        request.selection = atom(xdndSelection);
        request.target = atom(targets);
        request.property = atom(syncReply);
        // Sent on the connection the keys went by, so it reaches the app after them.
        xcb_send_event(conn, 0, window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&request));
        xcb_flush(conn);
        const auto deadline = std::chrono::steady_clock::now() + readCheckDeadline;
        pollfd fd{xcb_get_file_descriptor(syncConn), POLLIN, 0};
        for (;;) {
            while (auto* event = xcb_poll_for_event(syncConn)) {
                bool answer =
                    (event->response_type & 0x7f) == XCB_SELECTION_NOTIFY &&
                    reinterpret_cast<xcb_selection_notify_event_t*>(event)->time == request.time;
                free(event);
                if (answer) {
                    return true;
                }
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || xcb_connection_has_error(syncConn)) {
                return false;
            }
            ::poll(&fd, 1, int(std::min<long long>(left.count(), 50)));
        }
    }

    // Gives every lent key back; with `settle`, once the apps that got keys through them have
    // read those (an app reads a key with the keyboard map it fetched last, so a key given
    // back before it read the key types nothing, or another character).
    void restoreLent(bool settle) {
        if (lent.empty()) {
            return;
        }
        if (settle) {
            bool checked = true;
            for (auto window : lentReaders) {
                auto reader = window != XCB_NONE ? std::optional(window) : active();
                checked = reader && readEverything(*reader) && checked;
            }
            if (!checked) {
                std::this_thread::sleep_until(lastLentUse + lentKeySettle);
            }
        }
        for (auto& [code, keysym] : lent) {
            mapKey(code, 0);
        }
        lent.clear();
        lentReaders.clear();
        xcb_flush(conn);
    }

    // --- Sending ---

    void sendKey(xcb_window_t window, std::uint8_t code, bool down, std::uint16_t state) {
        xcb_key_press_event_t ev{};
        ev.response_type = down ? XCB_KEY_PRESS : XCB_KEY_RELEASE;
        ev.detail = code;
        ev.time = serverTime();
        ev.root = root;
        ev.event = window;
        ev.child = XCB_NONE;
        ev.state = state;
        ev.same_screen = 1;
        xcb_send_event(conn, 0, window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&ev));
    }

    void fakeKey(std::uint8_t code, bool down) {
        xcb_test_fake_input(conn, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code, XCB_CURRENT_TIME,
                            XCB_NONE, 0, 0, 0);
    }

    // Presses and releases one key on a route, with Shift when its level needs it.
    void typeKey(const Route& route, xcb_window_t window, const Key& key, std::uint16_t state) {
        if (route.kind == Route::Kind::global) {
            auto shiftKey = key.shift ? findKey(keysymShiftL) : std::nullopt;
            if (shiftKey) {
                fakeKey(shiftKey->code, true);
            }
            fakeKey(key.code, true);
            fakeKey(key.code, false);
            if (shiftKey) {
                fakeKey(shiftKey->code, false);
            }
            return;
        }
        std::uint16_t s = state | (key.shift ? Modifier::shift : 0);
        sendKey(window, key.code, true, s);
        sendKey(window, key.code, false, s);
    }

    std::uint16_t buttonMask(int button) const {
        switch (button) {
        case 1:
            return XCB_BUTTON_MASK_1;
        case 2:
            return XCB_BUTTON_MASK_2;
        case 3:
            return XCB_BUTTON_MASK_3;
        default:
            return 0;
        }
    }

    void sendPointer(xcb_window_t target, Point local, Point screen, std::uint8_t type,
                     std::uint8_t detail, std::uint16_t state) {
        xcb_button_press_event_t ev{};
        ev.response_type = type;
        ev.detail = detail;
        ev.time = serverTime();
        ev.root = root;
        ev.event = target;
        ev.child = XCB_NONE;
        ev.root_x = std::int16_t(screen.x);
        ev.root_y = std::int16_t(screen.y);
        ev.event_x = std::int16_t(local.x);
        ev.event_y = std::int16_t(local.y);
        ev.state = state;
        ev.same_screen = 1;
        xcb_send_event(conn, 0, target, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&ev));
    }

    // Where a pointer event of a process or window route goes: the window and the point in
    // it. None (with the reason) when the route reaches no window; an empty window when the
    // point lies outside the window route's window (nothing to deliver there).
    std::variant<std::pair<xcb_window_t, Point>, PostError>
    pointerTarget(const Route& route, Point screen, std::optional<Point> windowPoint) const {
        if (route.kind == Route::Kind::process) {
            if (auto hit = processWindowAt(route.pid, screen)) {
                return *hit;
            }
            return unreachable("no window of process " + std::to_string(route.pid) +
                               " lies under the point " + pointText(screen));
        }
        auto f = frame(route.window);
        if (!f) {
            return unreachable("window " + std::to_string(route.window) + " does not exist");
        }
        Point local = windowPoint.value_or(Point{screen.x - f->x, screen.y - f->y});
        if (local.x < 0 || local.y < 0 || local.x >= f->width || local.y >= f->height) {
            return std::pair{xcb_window_t(XCB_NONE), local};
        }
        return std::pair{xcb_window_t(route.window), local};
    }

    std::uint32_t query(std::optional<Point>* position) const {
        Reply r(xcb_query_pointer_reply(conn, xcb_query_pointer(conn, root), nullptr));
        if (!r) {
            return 0;
        }
        if (position) {
            *position = Point{double(r->root_x), double(r->root_y)};
        }
        if (r->mask & XCB_BUTTON_MASK_1) {
            lastLeftDownSeen = secondsNow();
        }
        return r->mask;
    }

    // --- Activation watch ---

    // Runs on the watcher thread; `ready` is set once changes are being watched.
    void watch(std::promise<void>& ready) {
        int screen = 0;
        auto* c = xcb_connect(displayName.empty() ? nullptr : displayName.c_str(), &screen);
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            ready.set_value();
            return;
        }
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c);
        std::optional<xcb_window_t> last;
        auto readActive = [&]() -> std::optional<xcb_window_t> {
            Reply r(xcb_get_property_reply(
                c, xcb_get_property(c, 0, root, atom(netActiveWindow), XCB_ATOM_WINDOW, 0, 1),
                nullptr));
            if (r && r->format == 32 && xcb_get_property_value_length(r.p) == 4) {
                auto w = *static_cast<xcb_window_t*>(xcb_get_property_value(r.p));
                return w ? std::optional(w) : std::nullopt;
            }
            return std::nullopt;
        };
        last = readActive(); // a round trip: the selection above is in force from here
        ready.set_value();
        pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {wake, POLLIN, 0}};
        while (!stopping) {
            bool changed = false;
            while (auto* event = xcb_poll_for_event(c)) {
                if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                    auto* p = reinterpret_cast<xcb_property_notify_event_t*>(event);
                    changed = changed || p->atom == atom(netActiveWindow);
                }
                free(event);
            }
            if (xcb_connection_has_error(c)) {
                break;
            }
            if (changed) {
                auto now = readActive();
                if (now != last) {
                    last = now;
                    std::optional<ProcessID> pid;
                    if (now) {
                        Reply r(xcb_get_property_reply(
                            c,
                            xcb_get_property(c, 0, *now, atom(netWmPid), XCB_ATOM_CARDINAL, 0, 1),
                            nullptr));
                        if (r && r->format == 32 && xcb_get_property_value_length(r.p) == 4) {
                            pid = ProcessID(
                                *static_cast<std::uint32_t*>(xcb_get_property_value(r.p)));
                        }
                    }
                    std::vector<std::function<void(std::optional<ProcessID>)>> calls;
                    {
                        std::lock_guard lock(watchMutex);
                        for (auto& [token, w] : watchers) {
                            calls.push_back(w);
                        }
                    }
                    for (auto& call : calls) {
                        call(pid);
                    }
                }
            }
            ::poll(fds, 2, 1000);
        }
        xcb_disconnect(c);
    }
};

X11InputDesktop::X11InputDesktop(std::unique_ptr<Impl> impl)
    : impl_(std::move(impl)) {}

X11InputDesktop::~X11InputDesktop() = default;

std::unique_ptr<X11InputDesktop> X11InputDesktop::connect(const windows::WindowServer& windows,
                                                          const std::string& display,
                                                          std::string* error) {
    const char* name = display.empty() ? nullptr : display.c_str();
    auto impl = std::make_unique<Impl>();
    impl->windows = &windows;
    impl->displayName = display;
    int screen = 0;
    impl->conn = xcb_connect(name, &screen);
    if (xcb_connection_has_error(impl->conn)) {
        xcb_disconnect(impl->conn);
        impl->conn = nullptr;
        if (error) {
            *error = "cannot open the X11 display";
        }
        return nullptr;
    }
    auto it = xcb_setup_roots_iterator(xcb_get_setup(impl->conn));
    for (int i = 0; i < screen && it.rem; ++i) {
        xcb_screen_next(&it);
    }
    impl->root = it.data->root;
    impl->rootWidth = it.data->width_in_pixels;
    impl->rootHeight = it.data->height_in_pixels;
    std::array<xcb_intern_atom_cookie_t, atomCount> cookies{};
    for (int i = 0; i < atomCount; ++i) {
        cookies[std::size_t(i)] =
            xcb_intern_atom(impl->conn, 0, std::uint16_t(std::strlen(atomNames[i])), atomNames[i]);
    }
    for (int i = 0; i < atomCount; ++i) {
        Reply r(xcb_intern_atom_reply(impl->conn, cookies[std::size_t(i)], nullptr));
        impl->atoms[std::size_t(i)] = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    impl->xtest = xcb_get_extension_data(impl->conn, &xcb_test_id)->present;
    if (xcb_get_extension_data(impl->conn, &xcb_composite_id)->present) {
        Reply v(xcb_composite_query_version_reply(
            impl->conn, xcb_composite_query_version(impl->conn, 0, 2), nullptr));
        impl->composite = bool(v);
    }
    impl->helper = xcb_generate_id(impl->conn);
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(impl->conn, XCB_COPY_FROM_PARENT, impl->helper, impl->root, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    impl->readServerTime();
    int syncScreen = 0;
    impl->syncConn = xcb_connect(name, &syncScreen);
    if (xcb_connection_has_error(impl->syncConn)) {
        xcb_disconnect(impl->syncConn);
        impl->syncConn = nullptr;
    } else {
        impl->syncWindow = xcb_generate_id(impl->syncConn);
        xcb_create_window(impl->syncConn, XCB_COPY_FROM_PARENT, impl->syncWindow, impl->root, -1,
                          -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0,
                          nullptr);
        xcb_flush(impl->syncConn);
    }
    impl->readKeymap();
    impl->wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return std::unique_ptr<X11InputDesktop>(new X11InputDesktop(std::move(impl)));
}

std::optional<Point> X11InputDesktop::pointerPosition() const {
    std::lock_guard lock(impl_->mutex);
    std::optional<Point> p;
    impl_->query(&p);
    return p;
}

bool X11InputDesktop::canPost(Route::Kind route) const {
    return route != Route::Kind::global || impl_->xtest;
}

PostResult X11InputDesktop::postMouse(const Route& route, const MouseEvent& event) {
    std::lock_guard lock(impl_->mutex);
    auto* c = impl_->conn;
    const std::uint8_t xbutton = event.button == 1 ? 3 : event.button == 2 ? 2 : 1;
    bool down = false;
    bool up = false;
    switch (event.type) {
    case MouseEventType::leftMouseDown:
    case MouseEventType::rightMouseDown:
    case MouseEventType::otherMouseDown:
        down = true;
        break;
    case MouseEventType::leftMouseUp:
    case MouseEventType::rightMouseUp:
    case MouseEventType::otherMouseUp:
        up = true;
        break;
    default:
        break;
    }
    if (route.kind == Route::Kind::global) {
        if (!impl_->xtest) {
            return PostError{PostError::Kind::create, "the X server has no XTEST extension"};
        }
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, impl_->root,
                            std::int16_t(event.point.x), std::int16_t(event.point.y), 0);
        if (down || up) {
            xcb_test_fake_input(c, down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, xbutton,
                                XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        }
        xcb_flush(c);
        return std::nullopt;
    }
    auto target = impl_->pointerTarget(route, event.point, event.windowPoint);
    if (auto* e = std::get_if<PostError>(&target)) {
        return *e;
    }
    auto [window, local] = std::get<std::pair<xcb_window_t, Point>>(target);
    if (window == XCB_NONE) {
        return std::nullopt; // outside the window: nothing there takes it
    }
    auto [sub, subPoint] = impl_->deepest(window, local);
    auto& held = impl_->buttons[route.kind == Route::Kind::window ? route.window : window];
    auto bit = impl_->buttonMask(xbutton);
    if (down) {
        impl_->sendPointer(sub, subPoint, event.point, XCB_BUTTON_PRESS, xbutton, held);
        held |= bit;
    } else if (up) {
        held |= bit;
        impl_->sendPointer(sub, subPoint, event.point, XCB_BUTTON_RELEASE, xbutton, held);
        held &= std::uint16_t(~bit);
    } else {
        auto state = held;
        if (event.type == MouseEventType::leftMouseDragged) {
            state |= XCB_BUTTON_MASK_1;
        }
        impl_->sendPointer(sub, subPoint, event.point, XCB_MOTION_NOTIFY, 0, state);
    }
    xcb_flush(c);
    return std::nullopt;
}

PostResult X11InputDesktop::postScroll(const Route& route, const ScrollEvent& event) {
    std::lock_guard lock(impl_->mutex);
    auto* c = impl_->conn;
    // Wheel steps are buttons 4 (up), 5 (down), 6 (left) and 7 (right).
    std::vector<std::uint8_t> steps;
    auto add = [&](std::int32_t amount, std::uint8_t positive, std::uint8_t negative) {
        for (std::int64_t i = 0; i < std::abs(std::int64_t(amount)); ++i) {
            steps.push_back(amount > 0 ? positive : negative);
        }
    };
    add(event.vertical, 4, 5);
    add(event.horizontal, 6, 7);
    if (route.kind == Route::Kind::global) {
        if (!impl_->xtest) {
            return PostError{PostError::Kind::create, "the X server has no XTEST extension"};
        }
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, impl_->root,
                            std::int16_t(event.point.x), std::int16_t(event.point.y), 0);
        for (auto b : steps) {
            xcb_test_fake_input(c, XCB_BUTTON_PRESS, b, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            xcb_test_fake_input(c, XCB_BUTTON_RELEASE, b, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        }
        xcb_flush(c);
        return std::nullopt;
    }
    auto target = impl_->pointerTarget(route, event.point, std::nullopt);
    if (auto* e = std::get_if<PostError>(&target)) {
        return *e;
    }
    auto [window, local] = std::get<std::pair<xcb_window_t, Point>>(target);
    if (window == XCB_NONE) {
        return std::nullopt;
    }
    auto [sub, subPoint] = impl_->deepest(window, local);
    for (auto b : steps) {
        impl_->sendPointer(sub, subPoint, event.point, XCB_BUTTON_PRESS, b, 0);
        impl_->sendPointer(sub, subPoint, event.point, XCB_BUTTON_RELEASE, b, 0);
    }
    xcb_flush(c);
    return std::nullopt;
}

PostResult X11InputDesktop::postKey(const Route& route, const KeyEvent& event) {
    std::lock_guard lock(impl_->mutex);
    auto target = impl_->keyTarget(route);
    if (auto* error = std::get_if<PostError>(&target)) {
        return *error;
    }
    const auto window = std::get<xcb_window_t>(target);
    auto key = impl_->keyFor(event.keysym);
    if (!key) {
        return PostError{PostError::Kind::create, "the keyboard map has no key for this symbol"};
    }
    // A keysym on the key's second level is typed with Shift.
    const bool addShift = key->shift && !(event.modifiers & Modifier::shift);
    if (route.kind == Route::Kind::global) {
        auto shiftKey = addShift ? impl_->findKey(keysymShiftL) : std::nullopt;
        if (shiftKey && event.down) {
            impl_->fakeKey(shiftKey->code, true);
        }
        impl_->fakeKey(key->code, event.down);
        if (shiftKey && !event.down) {
            impl_->fakeKey(shiftKey->code, false);
        }
    } else {
        auto state = event.modifiers | (addShift ? Modifier::shift : 0u);
        impl_->sendKey(window, key->code, event.down, std::uint16_t(state));
    }
    if (impl_->lent.count(key->code)) {
        impl_->noteLentUse(window);
    }
    xcb_flush(impl_->conn);
    return std::nullopt;
}

PostResult X11InputDesktop::postText(const Route& route, std::u16string_view text) {
    std::lock_guard lock(impl_->mutex);
    auto target = impl_->keyTarget(route);
    if (auto* error = std::get_if<PostError>(&target)) {
        return *error;
    }
    const auto window = std::get<xcb_window_t>(target);
    for (auto c : codePoints(text)) {
        auto key = impl_->keyFor(keysymOf(c));
        if (!key) {
            return PostError{PostError::Kind::create,
                             "the keyboard map has no key to lend to a character"};
        }
        impl_->typeKey(route, window, *key, 0);
        if (impl_->lent.count(key->code)) {
            impl_->noteLentUse(window);
        }
    }
    xcb_flush(impl_->conn);
    return std::nullopt;
}

void X11InputDesktop::restoreKeyboard() {
    std::lock_guard lock(impl_->mutex);
    impl_->restoreLent(true);
}

PostResult X11InputDesktop::setSyntheticFocus(std::uint32_t window, ProcessID, bool focused) {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->exists(window)) {
        return unreachable("window " + std::to_string(window) + " does not exist");
    }
    xcb_focus_in_event_t ev{};
    ev.response_type = focused ? XCB_FOCUS_IN : XCB_FOCUS_OUT;
    ev.detail = XCB_NOTIFY_DETAIL_NONLINEAR;
    ev.event = window;
    ev.mode = XCB_NOTIFY_MODE_NORMAL;
    if (focused) {
        impl_->focusOpenedOver[window] = impl_->active();
    }
    xcb_send_event(impl_->conn, 0, window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&ev));
    xcb_flush(impl_->conn);
    if (!focused) {
        // An app that asked to be activated all the same gives the activation back.
        auto it = impl_->focusOpenedOver.find(window);
        if (it != impl_->focusOpenedOver.end()) {
            auto previous = it->second;
            impl_->focusOpenedOver.erase(it);
            if (previous && *previous != window && impl_->active() == window &&
                impl_->exists(*previous)) {
                impl_->clientMessage(*previous, impl_->atom(netActiveWindow),
                                     {2, XCB_CURRENT_TIME, window, 0, 0});
            }
        }
    }
    return std::nullopt;
}

std::vector<std::string> X11InputDesktop::missingWindowRouteFacilities() const {
    return {}; // sent events and focus events are core X11
}

std::uint32_t X11InputDesktop::heldModifiers() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->query(nullptr) &
           (Modifier::shift | Modifier::control | Modifier::alt | Modifier::super);
}

std::optional<double> X11InputDesktop::secondsSinceLeftMouseDown() const {
    std::lock_guard lock(impl_->mutex);
    impl_->query(nullptr);
    if (!impl_->lastLeftDownSeen) {
        return std::nullopt;
    }
    return secondsNow() - *impl_->lastLeftDownSeen;
}

std::optional<std::uint32_t> X11InputDesktop::activeWindow() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->active();
}

std::optional<ProcessID> X11InputDesktop::windowOwner(std::uint32_t window) const {
    std::lock_guard lock(impl_->mutex);
    auto v = impl_->cardinal(window, impl_->atom(netWmPid), XCB_ATOM_CARDINAL);
    return v ? std::optional(ProcessID(*v)) : std::nullopt;
}

bool X11InputDesktop::activate(std::uint32_t window) {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->exists(window)) {
        return false;
    }
    impl_->clientMessage(window, impl_->atom(netActiveWindow),
                         {2, XCB_CURRENT_TIME, impl_->active().value_or(0), 0, 0});
    return true;
}

bool X11InputDesktop::activateApp(ProcessID pid) {
    for (auto& w : impl_->list(windows::allWindows)) {
        if (w.ownerPID == pid && w.number) {
            return activate(*w.number);
        }
    }
    return false;
}

std::optional<Rect> X11InputDesktop::windowFrame(std::uint32_t window) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->frame(window);
}

PostResult X11InputDesktop::moveWindow(std::uint32_t window, Point topLeft) {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->exists(window)) {
        return unreachable("window " + std::to_string(window) + " does not exist");
    }
    // Static gravity places the client area itself; x and y given; asked as a pager (2).
    constexpr std::uint32_t staticGravity = 10;
    const std::uint32_t flags = staticGravity | (1u << 8) | (1u << 9) | (2u << 12);
    impl_->clientMessage(window, impl_->atom(netMoveResizeWindow),
                         {flags, std::uint32_t(std::int32_t(topLeft.x)),
                          std::uint32_t(std::int32_t(topLeft.y)), 0, 0});
    return std::nullopt;
}

std::optional<bool> X11InputDesktop::isMinimized(std::uint32_t window) const {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->exists(window)) {
        return std::nullopt;
    }
    Reply r(xcb_get_property_reply(
        impl_->conn,
        xcb_get_property(impl_->conn, 0, window, impl_->atom(wmState), impl_->atom(wmState), 0, 2),
        nullptr));
    if (r && r->format == 32 && xcb_get_property_value_length(r.p) >= 4) {
        return *static_cast<std::uint32_t*>(xcb_get_property_value(r.p)) == iconicState;
    }
    return false;
}

PostResult X11InputDesktop::setMinimized(std::uint32_t window, bool minimized) {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->exists(window)) {
        return unreachable("window " + std::to_string(window) + " does not exist");
    }
    if (minimized) {
        impl_->clientMessage(window, impl_->atom(wmChangeState), {iconicState, 0, 0, 0, 0});
    } else {
        // Mapping an iconic window asks the window manager to show it again.
        xcb_map_window(impl_->conn, window);
        xcb_flush(impl_->conn);
    }
    return std::nullopt;
}

bool X11InputDesktop::appIsHidden(ProcessID pid) const {
    // Minimised windows, not those on another workspace, which are only out of view.
    bool any = false;
    for (auto& w : impl_->list(windows::allWindows)) {
        if (w.ownerPID != pid || !w.number) {
            continue;
        }
        if (isMinimized(*w.number) != true) {
            return false;
        }
        any = true;
    }
    return any;
}

InputDesktop::WatchToken
X11InputDesktop::watchActivations(std::function<void(std::optional<ProcessID>)> changed) {
    std::lock_guard lock(impl_->watchMutex);
    auto token = impl_->nextToken++;
    impl_->watchers[token] = std::move(changed);
    if (!impl_->watcher.joinable()) {
        // Activations from this call on are seen: the watcher starts before it returns.
        std::promise<void> ready;
        auto started = ready.get_future();
        impl_->watcher = std::thread([impl = impl_.get(), &ready] { impl->watch(ready); });
        started.wait();
    }
    return token;
}

void X11InputDesktop::unwatch(WatchToken token) {
    std::lock_guard lock(impl_->watchMutex);
    impl_->watchers.erase(token);
}

std::optional<Rect> X11InputDesktop::agentRegion(std::string* why) const {
    // Window coordinates are 16-bit: the region must end before 32767.
    if (int(impl_->rootWidth) + agentRegionGap + agentRegionWidth > 32767) {
        if (why) {
            *why = "the X11 screen leaves no room beside it";
        }
        return std::nullopt;
    }
    return Rect{double(impl_->rootWidth + agentRegionGap), 0, double(agentRegionWidth),
                double(agentRegionHeight)};
}

std::vector<std::string> X11InputDesktop::missingOcclusionFacilities() const {
    if (impl_->composite) {
        return {};
    }
    return {"Composite"};
}

std::variant<bool, std::string> X11InputDesktop::setOcclusionNotifications(bool enabled,
                                                                           std::uint32_t window) {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->composite) {
        return std::string("the X server has no Composite extension");
    }
    auto top = impl_->topLevel(window);
    if (!top) {
        return "window " + std::to_string(window) + " does not exist";
    }
    bool previous = !impl_->pinned.count(*top);
    auto* c = impl_->conn;
    xcb_void_cookie_t cookie =
        enabled ? xcb_composite_unredirect_window_checked(c, *top, XCB_COMPOSITE_REDIRECT_AUTOMATIC)
                : xcb_composite_redirect_window_checked(c, *top, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    if (auto* error = xcb_request_check(c, cookie)) {
        auto code = int(error->error_code);
        free(error);
        if (!(enabled && previous)) {
            return "the X server refused the redirection (error " + std::to_string(code) + ")";
        }
    }
    if (enabled) {
        impl_->pinned.erase(*top);
    } else {
        impl_->pinned.insert(*top);
    }
    return previous;
}

} // namespace torvane::platform::input
