#include "platform/focus/X11FocusDesktop.h"

#include "platform/input/XInputSupport.h"
#include "platform/windows/XcbSupport.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string_view>
#include <unistd.h>
#include <unordered_map>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xinput.h>

namespace torvane::platform::focus {

using xcb::Reply;

namespace {

// The WM_CLASS classes (and instances) of Google Chrome's channels and of Chromium, lower case.
constexpr std::array<std::string_view, 5> browserClasses = {"google-chrome", "google-chrome-beta",
                                                            "google-chrome-unstable", "chromium",
                                                            "chromium-browser"};

// How long a bring-back stands for the front process while the window manager has not yet
// announced it.
constexpr double bringBackGrace = 0.2;

double steadyNow() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The window's type as far as the guard cares.
enum class WindowType { normal, dialog, other };

struct Facts {
    // The window's top-level ancestor: the frame the window manager put around it.
    xcb_window_t frame = XCB_NONE;
    std::optional<ProcessID> pid;
    WindowType type = WindowType::normal;
    bool browser = false;
    bool skipTaskbar = false;
    bool hidden = false;
    bool aboveOrBelow = false;
    std::optional<std::uint32_t> desktop;
};

template <class T>
std::vector<T> values(const Reply<xcb_get_property_reply_t>& r) {
    std::vector<T> out;
    if (!r || r->format != sizeof(T) * 8) {
        return out;
    }
    const auto* p = static_cast<const T*>(xcb_get_property_value(r.p));
    out.assign(p, p + xcb_get_property_value_length(r.p) / int(sizeof(T)));
    return out;
}

// How long ago a process started, from its start time after boot and the system's uptime.
std::optional<double> processAge(ProcessID pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
        return std::nullopt;
    }
    // The name in brackets may hold spaces; the fields after it are plain.
    const auto close = line.rfind(')');
    if (close == std::string::npos) {
        return std::nullopt;
    }
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    // The state is field 3; the start time is field 22.
    for (int i = 3; i <= 22 && fields >> field; ++i) {
        if (i == 22) {
            std::ifstream uptimeFile("/proc/uptime");
            double uptime = 0;
            if (!(uptimeFile >> uptime)) {
                return std::nullopt;
            }
            const double started = std::stod(field) / double(::sysconf(_SC_CLK_TCK));
            return std::max(0.0, uptime - started);
        }
    }
    return std::nullopt;
}

} // namespace

bool isBrowserClass(const std::string& windowClass) {
    std::string lower = windowClass;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return std::find(browserClasses.begin(), browserClasses.end(), lower) != browserClasses.end();
}

struct X11FocusDesktop::Impl {
    xcb_connection_t* conn = nullptr;
    xcb_window_t root = 0;
    ProcessID self = ::getpid();

    struct Atoms {
        xcb_atom_t active, pid, stacking, currentDesktop, wmDesktop, type, typeNormal, typeDialog,
            state, stateHidden, stateSkipTaskbar, stateAbove, stateBelow, restack;
    } atom{};

    // Followed through the root window's property changes: the window manager's windows.
    std::vector<xcb_window_t> stacking;
    bool stackingDirty = true;
    // The root's children bottom to top, followed through its substructure events: window
    // managers differ in the order they list their windows (jwm lists the front one first),
    // so the server's own stacking of the windows' frames orders them.
    std::vector<xcb_window_t> topLevels;
    std::optional<std::uint32_t> currentDesktop;
    bool desktopDirty = true;
    std::optional<xcb_window_t> active;
    bool activeDirty = true;
    // The active window was not yet among the window manager's windows: a window manager may
    // announce a new window as active before it lists the window, and the app it belongs to
    // is judged only once its windows are known.
    bool activeUnlisted = false;
    // Followed through each window's property changes; windows that leave the list go.
    std::unordered_map<xcb_window_t, Facts> facts;

    struct PendingFront {
        ProcessID pid;
        double until;
    };
    std::optional<PendingFront> pendingFront;

    // The input tap.
    bool xi2Checked = false;
    bool xi2 = false;
    std::uint8_t xiOpcode = 0;
    bool listening = false;
    std::vector<std::uint16_t> postedDevices;
    bool devicesDirty = true;
    std::array<bool, 256> commandKey{};
    std::array<bool, 256> modifierKey{};
    bool modifiersDirty = true;
    int commandKeysDown = 0;

    ~Impl() {
        if (conn) {
            xcb_disconnect(conn);
        }
    }

    std::string open(const std::string& display) {
        conn = xcb::connectDisplay(display, &root);
        if (xcb_connection_has_error(conn)) {
            return "cannot open the X11 display";
        }
        const std::array<const char*, 14> names = {"_NET_ACTIVE_WINDOW",
                                                   "_NET_WM_PID",
                                                   "_NET_CLIENT_LIST_STACKING",
                                                   "_NET_CURRENT_DESKTOP",
                                                   "_NET_WM_DESKTOP",
                                                   "_NET_WM_WINDOW_TYPE",
                                                   "_NET_WM_WINDOW_TYPE_NORMAL",
                                                   "_NET_WM_WINDOW_TYPE_DIALOG",
                                                   "_NET_WM_STATE",
                                                   "_NET_WM_STATE_HIDDEN",
                                                   "_NET_WM_STATE_SKIP_TASKBAR",
                                                   "_NET_WM_STATE_ABOVE",
                                                   "_NET_WM_STATE_BELOW",
                                                   "_NET_RESTACK_WINDOW"};
        std::array<xcb_intern_atom_cookie_t, names.size()> cookies{};
        for (std::size_t i = 0; i < names.size(); ++i) {
            cookies[i] = xcb_intern_atom(conn, 0, std::uint16_t(std::strlen(names[i])), names[i]);
        }
        std::array<xcb_atom_t, names.size()> atoms{};
        for (std::size_t i = 0; i < names.size(); ++i) {
            Reply r(xcb_intern_atom_reply(conn, cookies[i], nullptr));
            atoms[i] = r ? r->atom : xcb_atom_t(XCB_NONE);
        }
        atom = {atoms[0], atoms[1], atoms[2], atoms[3],  atoms[4],  atoms[5],  atoms[6],
                atoms[7], atoms[8], atoms[9], atoms[10], atoms[11], atoms[12], atoms[13]};
        const std::uint32_t mask =
            XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(conn, root, XCB_CW_EVENT_MASK, &mask);
        // Read after selecting, so no restack is missed; one seen twice changes nothing.
        Reply tree(xcb_query_tree_reply(conn, xcb_query_tree(conn, root), nullptr));
        if (tree) {
            const auto* children = xcb_query_tree_children(tree.p);
            topLevels.assign(children, children + xcb_query_tree_children_length(tree.p));
        }
        return {};
    }

    // ---- the root's children ----

    void forget(xcb_window_t window) {
        topLevels.erase(std::remove(topLevels.begin(), topLevels.end(), window), topLevels.end());
    }
    // Puts a child above `sibling` (none: at the bottom).
    void restack(xcb_window_t window, xcb_window_t sibling) {
        forget(window);
        auto at = topLevels.begin();
        if (sibling != XCB_NONE) {
            at = std::find(topLevels.begin(), topLevels.end(), sibling);
            at = at == topLevels.end() ? topLevels.end() : at + 1;
        }
        topLevels.insert(at, window);
    }
    void onTop(xcb_window_t window) {
        forget(window);
        topLevels.push_back(window);
    }

    xcb_get_property_cookie_t ask(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                                  std::uint32_t length = 1) {
        return xcb_get_property(conn, 0, window, property, type, 0, length);
    }
    Reply<xcb_get_property_reply_t> answer(xcb_get_property_cookie_t cookie) {
        return Reply(xcb_get_property_reply(conn, cookie, nullptr));
    }

    std::optional<xcb_window_t> readActive() {
        auto windows = values<std::uint32_t>(answer(ask(root, atom.active, XCB_ATOM_WINDOW)));
        if (windows.empty() || windows[0] == XCB_NONE) {
            return std::nullopt;
        }
        return windows[0];
    }

    // Reads what the guard needs of these windows, all requests at once, and follows their
    // changes from now on.
    void learn(const std::vector<xcb_window_t>& windows) {
        struct Asked {
            xcb_window_t window;
            xcb_get_property_cookie_t pid, windowClass, type, state, desktop, transient;
        };
        std::vector<Asked> asked;
        asked.reserve(windows.size());
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        for (auto w : windows) {
            // Selected before reading, so a change after the read is announced.
            xcb_change_window_attributes(conn, w, XCB_CW_EVENT_MASK, &mask);
            asked.push_back({w, ask(w, atom.pid, XCB_ATOM_CARDINAL),
                             ask(w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 256),
                             ask(w, atom.type, XCB_ATOM_ATOM, 32),
                             ask(w, atom.state, XCB_ATOM_ATOM, 32),
                             ask(w, atom.wmDesktop, XCB_ATOM_CARDINAL),
                             ask(w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW)});
        }
        for (const auto& a : asked) {
            Facts f;
            f.frame = xcb::topLevelWindow(conn, root, a.window).value_or(a.window);
            if (auto pid = values<std::uint32_t>(answer(a.pid)); !pid.empty() && pid[0] > 0) {
                f.pid = ProcessID(pid[0]);
            }
            if (auto r = answer(a.windowClass); r && r->format == 8) {
                const auto* p = static_cast<const char*>(xcb_get_property_value(r.p));
                const std::string text(p, std::size_t(xcb_get_property_value_length(r.p)));
                const auto split = text.find('\0');
                const std::string instance = text.substr(0, split);
                std::string windowClass =
                    split == std::string::npos ? std::string() : text.substr(split + 1);
                windowClass = windowClass.substr(0, windowClass.find('\0'));
                f.browser = isBrowserClass(windowClass) || isBrowserClass(instance);
            }
            const bool transient = !values<std::uint32_t>(answer(a.transient)).empty();
            const auto types = values<std::uint32_t>(answer(a.type));
            f.type = transient ? WindowType::dialog : WindowType::normal;
            for (auto t : types) {
                // The first type the window names that is known here decides.
                if (t == atom.typeNormal) {
                    f.type = WindowType::normal;
                    break;
                }
                if (t == atom.typeDialog) {
                    f.type = WindowType::dialog;
                    break;
                }
                f.type = WindowType::other;
                break;
            }
            for (auto s : values<std::uint32_t>(answer(a.state))) {
                f.hidden = f.hidden || s == atom.stateHidden;
                f.skipTaskbar = f.skipTaskbar || s == atom.stateSkipTaskbar;
                f.aboveOrBelow = f.aboveOrBelow || s == atom.stateAbove || s == atom.stateBelow;
            }
            if (auto d = values<std::uint32_t>(answer(a.desktop)); !d.empty()) {
                f.desktop = d[0];
            }
            facts[a.window] = f;
        }
    }

    const Facts& factsOf(xcb_window_t window) {
        auto it = facts.find(window);
        if (it == facts.end()) {
            learn({window});
            it = facts.find(window);
        }
        return it->second;
    }

    // Brings the stacking list, the current desktop and the windows' facts up to date.
    void refresh() {
        if (desktopDirty) {
            auto d =
                values<std::uint32_t>(answer(ask(root, atom.currentDesktop, XCB_ATOM_CARDINAL)));
            currentDesktop = d.empty() ? std::nullopt : std::optional(d[0]);
            desktopDirty = false;
        }
        if (stackingDirty) {
            stacking =
                values<std::uint32_t>(answer(ask(root, atom.stacking, XCB_ATOM_WINDOW, 1u << 16)));
            stackingDirty = false;
            std::unordered_map<xcb_window_t, Facts> kept;
            for (auto w : stacking) {
                if (auto it = facts.find(w); it != facts.end()) {
                    kept.insert(*it);
                }
            }
            facts.swap(kept);
        }
        std::vector<xcb_window_t> unknown;
        for (auto w : stacking) {
            if (!facts.contains(w)) {
                unknown.push_back(w);
            }
        }
        if (!unknown.empty()) {
            learn(unknown);
        }
    }

    bool ordinaryType(const Facts& f) const { return f.type != WindowType::other; }
    bool shown(const Facts& f) const {
        const bool here = !f.desktop || *f.desktop == 0xFFFFFFFFu || !currentDesktop ||
                          *f.desktop == *currentDesktop;
        return ordinaryType(f) && !f.hidden && !f.aboveOrBelow && here;
    }
    bool regular(ProcessID pid) const {
        for (auto w : stacking) {
            auto it = facts.find(w);
            if (it != facts.end() && it->second.pid == pid &&
                it->second.type == WindowType::normal && !it->second.skipTaskbar) {
                return true;
            }
        }
        return false;
    }
    // The window manager's windows, front to back by their frames' stacking.
    std::vector<xcb_window_t> frontToBack() {
        refresh();
        std::unordered_map<xcb_window_t, std::size_t> position;
        for (std::size_t i = 0; i < topLevels.size(); ++i) {
            position[topLevels[i]] = i + 1;
        }
        std::vector<std::pair<std::size_t, xcb_window_t>> ordered;
        ordered.reserve(stacking.size());
        for (auto w : stacking) {
            ordered.emplace_back(position[facts[w].frame], w);
        }
        std::stable_sort(ordered.begin(), ordered.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        std::vector<xcb_window_t> out;
        out.reserve(ordered.size());
        for (const auto& [at, w] : ordered) {
            out.push_back(w);
        }
        return out;
    }

    // The app's topmost ordinary window, preferring one that shows.
    std::optional<xcb_window_t> topWindow(ProcessID pid) {
        std::optional<xcb_window_t> any;
        for (auto w : frontToBack()) {
            const auto& f = facts[w];
            if (f.pid != pid || !ordinaryType(f) || f.aboveOrBelow) {
                continue;
            }
            if (shown(f)) {
                return w;
            }
            if (!any) {
                any = w;
            }
        }
        return any;
    }

    std::optional<ProcessID> activePID() {
        if (activeDirty) {
            active = readActive();
            activeDirty = false;
        }
        return active ? factsOf(*active).pid : std::nullopt;
    }

    // ---- the tap ----

    void readModifiers() {
        commandKey.fill(false);
        modifierKey.fill(false);
        Reply r(xcb_get_modifier_mapping_reply(conn, xcb_get_modifier_mapping(conn), nullptr));
        if (r) {
            const auto* codes = xcb_get_modifier_mapping_keycodes(r.p);
            const int perModifier = r->keycodes_per_modifier;
            for (int m = 0; m < 8; ++m) {
                for (int i = 0; i < perModifier; ++i) {
                    const auto code = codes[m * perModifier + i];
                    if (code == 0) {
                        continue;
                    }
                    modifierKey[code] = true;
                    // Mod4: the logo keys, the Command of this desktop.
                    commandKey[code] = commandKey[code] || m == 6;
                }
            }
        }
        modifiersDirty = false;
    }

    void readDevices() {
        postedDevices.clear();
        Reply r(xcb_input_xi_query_device_reply(
            conn, xcb_input_xi_query_device(conn, XCB_INPUT_DEVICE_ALL), nullptr));
        if (r) {
            for (auto it = xcb_input_xi_query_device_infos_iterator(r.p); it.rem;
                 xcb_input_xi_device_info_next(&it)) {
                const std::string_view name(
                    xcb_input_xi_device_info_name(it.data),
                    std::size_t(xcb_input_xi_device_info_name_length(it.data)));
                if (name.find("XTEST") != std::string_view::npos) {
                    postedDevices.push_back(it.data->deviceid);
                }
            }
        }
        devicesDirty = false;
    }

    bool posted(std::uint16_t device) {
        if (devicesDirty) {
            readDevices();
        }
        return std::find(postedDevices.begin(), postedDevices.end(), device) != postedDevices.end();
    }

    void raw(const xcb_ge_generic_event_t& generic, const Heard& heard) {
        const auto& e = reinterpret_cast<const xcb_input_raw_key_press_event_t&>(generic);
        switch (generic.event_type) {
        case XCB_INPUT_HIERARCHY:
            devicesDirty = true;
            return;
        case XCB_INPUT_RAW_BUTTON_PRESS: {
            // Buttons 4 to 7 are the wheel's notches, not presses.
            if (e.detail >= 4 && e.detail <= 7) {
                return;
            }
            InputNotice n;
            n.kind = InputNotice::Kind::buttonDown;
            n.posted = posted(e.sourceid);
            if (heard) {
                heard(n);
            }
            return;
        }
        case XCB_INPUT_RAW_KEY_PRESS:
        case XCB_INPUT_RAW_KEY_RELEASE: {
            if (e.flags & XCB_INPUT_KEY_EVENT_FLAGS_KEY_REPEAT || e.detail >= 256) {
                return;
            }
            if (modifiersDirty) {
                readModifiers();
            }
            const bool press = generic.event_type == XCB_INPUT_RAW_KEY_PRESS;
            InputNotice n;
            n.posted = posted(e.sourceid);
            if (commandKey[e.detail]) {
                commandKeysDown = std::max(0, commandKeysDown + (press ? 1 : -1));
                n.kind = InputNotice::Kind::commandChanged;
                n.commandDown = commandKeysDown > 0;
            } else if (press && !modifierKey[e.detail]) {
                n.kind = InputNotice::Kind::keyDown;
                n.target = activePID();
            } else {
                return;
            }
            if (heard) {
                heard(n);
            }
            return;
        }
        default:
            return;
        }
    }

    void handle(xcb_generic_event_t* event, const Activated& activated, const Heard& heard) {
        const std::uint8_t type = event->response_type & 0x7f;
        if (type == XCB_PROPERTY_NOTIFY) {
            const auto* p = reinterpret_cast<xcb_property_notify_event_t*>(event);
            if (p->window == root) {
                if (p->atom == atom.active) {
                    activeDirty = true;
                    pendingFront.reset();
                    if (activated) {
                        activated();
                    }
                } else if (p->atom == atom.stacking) {
                    stackingDirty = true;
                    if (activeUnlisted) {
                        activeUnlisted = false;
                        if (activated) {
                            activated();
                        }
                    }
                } else if (p->atom == atom.currentDesktop) {
                    desktopDirty = true;
                }
            } else if (p->atom == atom.pid || p->atom == XCB_ATOM_WM_CLASS ||
                       p->atom == atom.type || p->atom == atom.state || p->atom == atom.wmDesktop ||
                       p->atom == XCB_ATOM_WM_TRANSIENT_FOR) {
                facts.erase(p->window);
            }
        } else if (type == XCB_CREATE_NOTIFY) {
            const auto* e = reinterpret_cast<xcb_create_notify_event_t*>(event);
            if (e->parent == root) {
                onTop(e->window);
            }
        } else if (type == XCB_DESTROY_NOTIFY) {
            forget(reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window);
        } else if (type == XCB_REPARENT_NOTIFY) {
            const auto* e = reinterpret_cast<xcb_reparent_notify_event_t*>(event);
            if (e->parent == root) {
                onTop(e->window);
            } else {
                forget(e->window);
            }
        } else if (type == XCB_CONFIGURE_NOTIFY) {
            const auto* e = reinterpret_cast<xcb_configure_notify_event_t*>(event);
            if (e->event == root) {
                restack(e->window, e->above_sibling);
            }
        } else if (type == XCB_CIRCULATE_NOTIFY) {
            const auto* e = reinterpret_cast<xcb_circulate_notify_event_t*>(event);
            if (e->place == XCB_PLACE_ON_TOP) {
                onTop(e->window);
            } else {
                restack(e->window, XCB_NONE);
            }
        } else if (type == XCB_MAPPING_NOTIFY) {
            modifiersDirty = true;
        } else if (type == XCB_GE_GENERIC) {
            const auto* generic = reinterpret_cast<xcb_ge_generic_event_t*>(event);
            if (listening && generic->extension == xiOpcode) {
                raw(*generic, heard);
            }
        }
        // Errors (a window that went before its properties were read) need nothing.
    }
};

std::unique_ptr<X11FocusDesktop> X11FocusDesktop::connect(const std::string& display,
                                                          std::string* error) {
    auto impl = std::make_unique<Impl>();
    if (auto why = impl->open(display); !why.empty()) {
        if (error) {
            *error = why;
        }
        return nullptr;
    }
    return std::unique_ptr<X11FocusDesktop>(new X11FocusDesktop(std::move(impl)));
}

X11FocusDesktop::X11FocusDesktop(std::unique_ptr<Impl> impl)
    : impl_(std::move(impl)) {}

X11FocusDesktop::~X11FocusDesktop() = default;

int X11FocusDesktop::descriptor() const {
    return xcb_get_file_descriptor(impl_->conn);
}

void X11FocusDesktop::pump(const Activated& activated, const Heard& heard) {
    while (auto* event = xcb_poll_for_event(impl_->conn)) {
        impl_->handle(event, activated, heard);
        free(event);
    }
}

std::optional<std::uint32_t> X11FocusDesktop::readActiveWindow() {
    return impl_->readActive();
}

std::optional<ProcessID> X11FocusDesktop::frontProcess() {
    auto& d = *impl_;
    if (d.pendingFront && steadyNow() < d.pendingFront->until) {
        return d.pendingFront->pid;
    }
    d.pendingFront.reset();
    d.active = d.readActive();
    d.activeDirty = false;
    if (!d.active) {
        return std::nullopt;
    }
    d.refresh();
    // (A window manager that lists no windows leaves the active window's process to tell.)
    d.activeUnlisted = !d.stacking.empty() && std::find(d.stacking.begin(), d.stacking.end(),
                                                        *d.active) == d.stacking.end();
    if (d.activeUnlisted) {
        // Told again when the window manager lists its windows anew.
        return std::nullopt;
    }
    return d.factsOf(*d.active).pid;
}

std::optional<App> X11FocusDesktop::app(ProcessID pid) {
    if (pid <= 0 || (::kill(pid, 0) != 0 && errno != EPERM)) {
        return std::nullopt;
    }
    auto& d = *impl_;
    d.refresh();
    App a;
    a.pid = pid;
    for (auto w : d.stacking) {
        const auto& f = d.facts[w];
        if (f.pid == pid) {
            a.isBrowser = a.isBrowser || f.browser;
        }
    }
    a.regular = d.regular(pid);
    a.launchedSecondsAgo = processAge(pid);
    return a;
}

void X11FocusDesktop::bringBack(ProcessID pid) {
    auto& d = *impl_;
    const auto window = d.topWindow(pid);
    if (!window) {
        return;
    }
    // As a pager asks: window managers that guard against focus stealing honour it.
    xcb::sendWindowManagerMessage(d.conn, d.root, *window, d.atom.active,
                                  {2, XCB_CURRENT_TIME, d.active.value_or(XCB_NONE), 0, 0});
    d.pendingFront = Impl::PendingFront{pid, steadyNow() + bringBackGrace};
}

void X11FocusDesktop::bringBack(ProcessID pid, const ax::Rect& bounds) {
    auto& d = *impl_;
    // How far a rectangle of the window lies from the bounds, edge by edge.
    auto distance = [&bounds](double x, double y, double w, double h) {
        return std::abs(x - bounds.x) + std::abs(y - bounds.y) + std::abs(w - bounds.width) +
               std::abs(h - bounds.height);
    };
    std::optional<xcb_window_t> nearest;
    double best = 0;
    for (auto w : d.frontToBack()) {
        const auto& f = d.facts[w];
        if (f.pid != pid || !d.ordinaryType(f) || f.aboveOrBelow) {
            continue;
        }
        // The bounds may be the frame's (the window manager's decorations included) or the
        // content's: the nearer of the two counts.
        Reply frame(xcb_get_geometry_reply(d.conn, xcb_get_geometry(d.conn, f.frame), nullptr));
        Reply content(xcb_get_geometry_reply(d.conn, xcb_get_geometry(d.conn, w), nullptr));
        Reply at(xcb_translate_coordinates_reply(
            d.conn, xcb_translate_coordinates(d.conn, w, d.root, 0, 0), nullptr));
        if (!frame || !content || !at) {
            continue;
        }
        const double off =
            std::min(distance(frame->x, frame->y, frame->width, frame->height),
                     distance(at->dst_x, at->dst_y, content->width, content->height));
        if (!nearest || off < best) {
            nearest = w;
            best = off;
        }
    }
    if (!nearest) {
        return;
    }
    xcb::sendWindowManagerMessage(d.conn, d.root, *nearest, d.atom.active,
                                  {2, XCB_CURRENT_TIME, d.active.value_or(XCB_NONE), 0, 0});
    d.pendingFront = Impl::PendingFront{pid, steadyNow() + bringBackGrace};
}

bool X11FocusDesktop::covered(ProcessID pid) {
    auto& d = *impl_;
    bool another = false;
    for (auto w : d.frontToBack()) {
        const auto& f = d.facts[w];
        if (!f.pid || !d.shown(f)) {
            continue;
        }
        if (*f.pid == pid) {
            return another;
        }
        another = another || (*f.pid != d.self && d.regular(*f.pid));
    }
    return false;
}

std::set<std::uint32_t> X11FocusDesktop::browserWindows() {
    auto& d = *impl_;
    d.refresh();
    std::set<std::uint32_t> out;
    for (auto w : d.stacking) {
        const auto& f = d.facts[w];
        if (f.browser && d.ordinaryType(f) && !f.aboveOrBelow) {
            out.insert(w);
        }
    }
    return out;
}

void X11FocusDesktop::raise(ProcessID pid) {
    auto& d = *impl_;
    if (const auto window = d.topWindow(pid)) {
        xcb::sendWindowManagerMessage(d.conn, d.root, *window, d.atom.restack,
                                      {2, XCB_NONE, XCB_STACK_MODE_ABOVE, 0, 0});
    }
}

ProcessID X11FocusDesktop::currentPID() const {
    return impl_->self;
}

bool X11FocusDesktop::listen() {
    auto& d = *impl_;
    if (d.listening) {
        return true;
    }
    if (!d.xi2Checked) {
        d.xi2Checked = true;
        int minor = 0;
        d.xi2 = input::queryXInput2(d.conn, &d.xiOpcode, &minor).empty();
    }
    if (!d.xi2) {
        return false;
    }
    struct {
        xcb_input_event_mask_t masters;
        std::uint32_t masterBits;
        xcb_input_event_mask_t all;
        std::uint32_t allBits;
    } masks{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
            XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE |
                XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS,
            {XCB_INPUT_DEVICE_ALL, 1},
            XCB_INPUT_XI_EVENT_MASK_HIERARCHY};
    auto* error = xcb_request_check(
        d.conn, xcb_input_xi_select_events_checked(d.conn, d.root, 2, &masks.masters));
    if (error) {
        free(error);
        return false;
    }
    d.listening = true;
    d.devicesDirty = true;
    d.modifiersDirty = true;
    return true;
}

std::optional<double> X11FocusDesktop::secondsSinceHardwareClick() {
    return std::nullopt;
}

bool X11FocusDesktop::commandHeld() {
    auto& d = *impl_;
    Reply r(xcb_query_pointer_reply(d.conn, xcb_query_pointer(d.conn, d.root), nullptr));
    return r && (r->mask & XCB_MOD_MASK_4);
}

std::optional<double> X11FocusDesktop::secondsSinceLeftClick() {
    return std::nullopt;
}

} // namespace torvane::platform::focus
