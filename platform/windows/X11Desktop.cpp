#include "platform/windows/X11Desktop.h"

#include "platform/windows/XcbSupport.h"

#include <QLoggingCategory>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <poll.h>
#include <set>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <thread>
#include <unistd.h>
#include <xcb/composite.h>
#include <xcb/damage.h>
#include <xcb/screensaver.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

Q_LOGGING_CATEGORY(lcX11, "torvane.windows.x11")

namespace torvane::platform::windows {

namespace {

using xcb::Reply;

enum AtomName {
    netClientListStacking,
    netClientList,
    netActiveWindow,
    netWmPid,
    netWmName,
    utf8String,
    netFrameExtents,
    netWmWindowType,
    netWmWindowTypeDesktop,
    netWmWindowTypeDock,
    netWmState,
    netWmStateHidden,
    netWmStateAbove,
    netWmStateBelow,
    netWmDesktop,
    netCurrentDesktop,
    wmState,
    netSupportingWmCheck,
    netWmWindowOpacity,
    atomCount,
};

constexpr const char* atomNames[atomCount] = {
    "_NET_CLIENT_LIST_STACKING",
    "_NET_CLIENT_LIST",
    "_NET_ACTIVE_WINDOW",
    "_NET_WM_PID",
    "_NET_WM_NAME",
    "UTF8_STRING",
    "_NET_FRAME_EXTENTS",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_DESKTOP",
    "_NET_WM_WINDOW_TYPE_DOCK",
    "_NET_WM_STATE",
    "_NET_WM_STATE_HIDDEN",
    "_NET_WM_STATE_ABOVE",
    "_NET_WM_STATE_BELOW",
    "_NET_WM_DESKTOP",
    "_NET_CURRENT_DESKTOP",
    "WM_STATE",
    "_NET_SUPPORTING_WM_CHECK",
    "_NET_WM_WINDOW_OPACITY",
};

// Layers as the window list reports them (the numbers the toolkit compares with 0).
constexpr int normalLayer = 0;
constexpr int aboveLayer = 3;
constexpr int dockLayer = 20;
constexpr int belowLayer = -1;
constexpr int desktopLayer = -2;

constexpr auto firstCaptureRepaintDeadline = std::chrono::milliseconds(500);
constexpr auto repaintQuiet = std::chrono::milliseconds(30);

struct WindowFacts {
    xcb_window_t id = 0;
    std::optional<ProcessID> pid;
    std::optional<std::string> name;
    std::optional<Rect> bounds;
    Rect frame; // bounds grown by the window manager's frame
    bool viewable = false;
    bool hidden = false;
    bool desktop = false;
    int layer = normalLayer;
    std::optional<std::uint32_t> workspace;
    // _NET_WM_WINDOW_OPACITY of the window manager's frame, else of the client.
    std::optional<double> alpha;
};

} // namespace

struct X11Desktop::Impl {
    xcb_connection_t* conn = nullptr;
    // Redirection lasts as long as the connection that asked for it, and damage events are
    // read only here: captures have their own connection, used under `captureMutex`.
    xcb_connection_t* captureConn = nullptr;
    xcb_window_t root = 0;
    xcb_window_t captureRoot = 0;
    std::array<xcb_atom_t, atomCount> atoms{};
    bool composite = false;
    mutable bool shm = false;
    bool damage = false;
    bool screensaver = false;
    std::uint8_t damageEventBase = 0;
    std::function<bool()> trust;

    mutable std::mutex captureMutex;
    mutable std::set<xcb_window_t> redirected;
    mutable int shmId = -1;
    mutable void* shmAddress = nullptr;
    mutable std::size_t shmSize = 0;
    mutable xcb_shm_seg_t shmSegment = 0;

    ~Impl() {
        if (shmSegment && captureConn) {
            xcb_shm_detach(captureConn, shmSegment);
        }
        if (shmAddress) {
            shmdt(shmAddress);
        }
        if (captureConn) {
            xcb_disconnect(captureConn);
        }
        if (conn) {
            xcb_disconnect(conn);
        }
    }

    xcb_atom_t atom(AtomName n) const { return atoms[n]; }

    std::vector<std::uint32_t> cardinals(xcb_window_t w, xcb_atom_t property, xcb_atom_t type,
                                         std::uint32_t max = 4096) const {
        Reply r(xcb_get_property_reply(conn, xcb_get_property(conn, 0, w, property, type, 0, max),
                                       nullptr));
        std::vector<std::uint32_t> out;
        if (r && r->format == 32) {
            auto* v = static_cast<std::uint32_t*>(xcb_get_property_value(r.p));
            out.assign(v, v + xcb_get_property_value_length(r.p) / 4);
        }
        return out;
    }

    std::optional<xcb_window_t> activeWindow() const {
        auto v = cardinals(root, atom(netActiveWindow), XCB_ATOM_WINDOW, 1);
        if (!v.empty() && v[0] != 0) {
            return v[0];
        }
        return std::nullopt;
    }

    // The windows, bottom to top. The window manager names its windows; the server's own
    // stacking of their top-level frames orders them, since window managers differ in the
    // order they give (jwm lists _NET_CLIENT_LIST_STACKING front first).
    std::vector<xcb_window_t> stacking() const {
        Reply tree(xcb_query_tree_reply(conn, xcb_query_tree(conn, root), nullptr));
        if (!tree) {
            return {};
        }
        auto* children = xcb_query_tree_children(tree.p);
        std::vector<xcb_window_t> topLevels(children,
                                            children + xcb_query_tree_children_length(tree.p));
        auto clients = cardinals(root, atom(netClientListStacking), XCB_ATOM_WINDOW);
        if (clients.empty()) {
            clients = cardinals(root, atom(netClientList), XCB_ATOM_WINDOW);
        }
        if (clients.empty()) {
            return hasWindowManager() ? std::vector<xcb_window_t>{} : topLevels;
        }
        std::map<xcb_window_t, std::size_t> position;
        for (std::size_t i = 0; i < topLevels.size(); ++i) {
            position[topLevels[i]] = i;
        }
        // Each client's top-level ancestor, one level of parents for all clients at a time.
        std::vector<xcb_window_t> ancestor(clients.begin(), clients.end());
        std::vector<bool> found(clients.size(), false);
        for (int level = 0; level < 8; ++level) {
            std::vector<std::pair<std::size_t, xcb_query_tree_cookie_t>> asked;
            for (std::size_t i = 0; i < clients.size(); ++i) {
                if (!found[i] && position.count(ancestor[i])) {
                    found[i] = true;
                } else if (!found[i]) {
                    asked.emplace_back(i, xcb_query_tree(conn, ancestor[i]));
                }
            }
            if (asked.empty()) {
                break;
            }
            for (auto& [i, cookie] : asked) {
                Reply up(xcb_query_tree_reply(conn, cookie, nullptr));
                if (up && up->parent != XCB_NONE) {
                    ancestor[i] = up->parent == root ? ancestor[i] : up->parent;
                    found[i] = up->parent == root;
                }
            }
        }
        std::vector<std::pair<std::size_t, xcb_window_t>> ordered;
        for (std::size_t i = 0; i < clients.size(); ++i) {
            auto p = found[i] ? position.find(ancestor[i]) : position.end();
            ordered.emplace_back(p == position.end() ? topLevels.size() : p->second, clients[i]);
        }
        std::stable_sort(ordered.begin(), ordered.end(),
                         [](auto& a, auto& b) { return a.first < b.first; });
        std::vector<xcb_window_t> out;
        for (auto& [p, w] : ordered) {
            out.push_back(w);
        }
        return out;
    }

    bool hasWindowManager() const {
        return !cardinals(root, atom(netSupportingWmCheck), XCB_ATOM_WINDOW, 1).empty();
    }

    // Everything the list tells of each window, asked of the server in one burst.
    std::vector<WindowFacts> facts(const std::vector<xcb_window_t>& windows) const {
        struct Cookies {
            xcb_get_window_attributes_cookie_t attributes;
            xcb_get_geometry_cookie_t geometry;
            xcb_translate_coordinates_cookie_t origin;
            xcb_get_property_cookie_t pid, netName, name, type, state, extents, desktop, wm,
                opacity;
            xcb_query_tree_cookie_t tree;
        };
        std::vector<Cookies> cookies;
        cookies.reserve(windows.size());
        for (auto w : windows) {
            Cookies c;
            c.attributes = xcb_get_window_attributes(conn, w);
            c.geometry = xcb_get_geometry(conn, w);
            c.origin = xcb_translate_coordinates(conn, w, root, 0, 0);
            c.pid = xcb_get_property(conn, 0, w, atom(netWmPid), XCB_ATOM_CARDINAL, 0, 1);
            c.netName = xcb_get_property(conn, 0, w, atom(netWmName), atom(utf8String), 0, 1024);
            c.name = xcb_get_property(conn, 0, w, XCB_ATOM_WM_NAME, XCB_ATOM_ANY, 0, 1024);
            c.type = xcb_get_property(conn, 0, w, atom(netWmWindowType), XCB_ATOM_ATOM, 0, 32);
            c.state = xcb_get_property(conn, 0, w, atom(netWmState), XCB_ATOM_ATOM, 0, 32);
            c.extents =
                xcb_get_property(conn, 0, w, atom(netFrameExtents), XCB_ATOM_CARDINAL, 0, 4);
            c.desktop = xcb_get_property(conn, 0, w, atom(netWmDesktop), XCB_ATOM_CARDINAL, 0, 1);
            c.wm = xcb_get_property(conn, 0, w, atom(wmState), atom(wmState), 0, 2);
            c.opacity =
                xcb_get_property(conn, 0, w, atom(netWmWindowOpacity), XCB_ATOM_CARDINAL, 0, 1);
            c.tree = xcb_query_tree(conn, w);
            cookies.push_back(c);
        }
        auto property = [&](xcb_get_property_cookie_t c) {
            return Reply(xcb_get_property_reply(conn, c, nullptr));
        };
        auto text = [](const Reply<xcb_get_property_reply_t>& r) -> std::optional<std::string> {
            if (!r || r->format != 8 || xcb_get_property_value_length(r.p) <= 0) {
                return std::nullopt;
            }
            return std::string(static_cast<const char*>(xcb_get_property_value(r.p)),
                               std::size_t(xcb_get_property_value_length(r.p)));
        };
        auto atomsOf = [](const Reply<xcb_get_property_reply_t>& r) {
            std::vector<xcb_atom_t> out;
            if (r && r->format == 32) {
                auto* v = static_cast<xcb_atom_t*>(xcb_get_property_value(r.p));
                out.assign(v, v + xcb_get_property_value_length(r.p) / 4);
            }
            return out;
        };
        auto opacityOf = [](const Reply<xcb_get_property_reply_t>& r) -> std::optional<double> {
            if (!r || r->format != 32 || xcb_get_property_value_length(r.p) != 4) {
                return std::nullopt;
            }
            return double(*static_cast<std::uint32_t*>(xcb_get_property_value(r.p))) /
                   double(0xFFFFFFFFu);
        };
        // A compositor draws the frame: the window manager copies the client's opacity there,
        // and that copy counts first.
        std::vector<std::optional<xcb_get_property_cookie_t>> frameOpacity(windows.size());
        for (std::size_t i = 0; i < windows.size(); ++i) {
            Reply tree(xcb_query_tree_reply(conn, cookies[i].tree, nullptr));
            if (tree && tree->parent != XCB_NONE && tree->parent != root) {
                frameOpacity[i] = xcb_get_property(conn, 0, tree->parent, atom(netWmWindowOpacity),
                                                   XCB_ATOM_CARDINAL, 0, 1);
            }
        }
        std::vector<WindowFacts> out;
        out.reserve(windows.size());
        for (std::size_t i = 0; i < windows.size(); ++i) {
            auto& c = cookies[i];
            auto ownOpacity = property(c.opacity);
            std::optional<double> alpha;
            if (frameOpacity[i]) {
                alpha = opacityOf(property(*frameOpacity[i]));
            }
            if (!alpha) {
                alpha = opacityOf(ownOpacity);
            }
            WindowFacts f;
            f.id = windows[i];
            Reply attributes(xcb_get_window_attributes_reply(conn, c.attributes, nullptr));
            Reply geometry(xcb_get_geometry_reply(conn, c.geometry, nullptr));
            Reply origin(xcb_translate_coordinates_reply(conn, c.origin, nullptr));
            auto pid = property(c.pid);
            auto netName = property(c.netName);
            auto name = property(c.name);
            auto type = property(c.type);
            auto state = property(c.state);
            auto extents = property(c.extents);
            auto desktop = property(c.desktop);
            auto wm = property(c.wm);
            if (!attributes || !geometry) {
                continue; // the window went away meanwhile
            }
            f.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            f.alpha = alpha;
            if (pid && pid->format == 32 && xcb_get_property_value_length(pid.p) == 4) {
                f.pid = ProcessID(*static_cast<std::uint32_t*>(xcb_get_property_value(pid.p)));
            }
            f.name = text(netName);
            if (!f.name) {
                f.name = text(name);
            }
            if (origin) {
                f.bounds = Rect{double(origin->dst_x), double(origin->dst_y),
                                double(geometry->width), double(geometry->height)};
                f.frame = *f.bounds;
                if (extents && extents->format == 32 &&
                    xcb_get_property_value_length(extents.p) == 16) {
                    auto* e = static_cast<std::uint32_t*>(xcb_get_property_value(extents.p));
                    // left, right, top, bottom
                    f.frame = Rect{f.frame.x - e[0], f.frame.y - e[2], f.frame.width + e[0] + e[1],
                                   f.frame.height + e[2] + e[3]};
                }
            }
            for (auto a : atomsOf(type)) {
                if (a == atom(netWmWindowTypeDesktop)) {
                    f.desktop = true;
                    f.layer = desktopLayer;
                } else if (a == atom(netWmWindowTypeDock)) {
                    f.layer = dockLayer;
                }
            }
            for (auto a : atomsOf(state)) {
                if (a == atom(netWmStateHidden)) {
                    f.hidden = true;
                } else if (a == atom(netWmStateAbove) && f.layer == normalLayer) {
                    f.layer = aboveLayer;
                } else if (a == atom(netWmStateBelow) && f.layer == normalLayer) {
                    f.layer = belowLayer;
                }
            }
            if (wm && wm->format == 32 && xcb_get_property_value_length(wm.p) >= 4) {
                constexpr std::uint32_t iconic = 3;
                f.hidden = f.hidden ||
                           *static_cast<std::uint32_t*>(xcb_get_property_value(wm.p)) == iconic;
            }
            if (desktop && desktop->format == 32 && xcb_get_property_value_length(desktop.p) == 4) {
                f.workspace = *static_cast<std::uint32_t*>(xcb_get_property_value(desktop.p));
            }
            out.push_back(std::move(f));
        }
        return out;
    }

    // Front to back.
    std::vector<WindowFacts> windows() const {
        auto list = stacking();
        std::reverse(list.begin(), list.end());
        return windows(list);
    }

    // The facts of these windows (those that still exist), as the window list gives them.
    std::vector<WindowFacts> windows(const std::vector<xcb_window_t>& list) const {
        auto all = facts(list);
        auto current = cardinals(root, atom(netCurrentDesktop), XCB_ATOM_CARDINAL, 1);
        if (!current.empty()) {
            for (auto& f : all) {
                if (f.workspace && *f.workspace != 0xFFFFFFFFu && *f.workspace != current[0]) {
                    f.viewable = false;
                }
            }
        }
        if (!hasWindowManager()) {
            // Without a window manager only mapped windows that an app owns are windows.
            std::erase_if(all, [](const WindowFacts& f) { return !f.viewable || !f.pid; });
        }
        return all;
    }

    static bool onScreen(const WindowFacts& f) { return f.viewable && !f.hidden; }

    void sendClientMessage(xcb_window_t window, xcb_atom_t type,
                           std::array<std::uint32_t, 5> data) const {
        xcb::sendWindowManagerMessage(conn, root, window, type, data);
    }

    // --- Capture ---

    // The window's top-level ancestor (the window manager's frame, or the window itself).
    std::optional<xcb_window_t> topLevel(xcb_window_t w) const {
        return xcb::topLevelWindow(captureConn, captureRoot, w);
    }

    // Redirects a frame once; the first time, waits until the app has painted into it.
    bool ensureRedirected(xcb_window_t frame) const {
        if (redirected.count(frame)) {
            return true;
        }
        xcb_damage_damage_t damageId = 0;
        if (damage) {
            damageId = xcb_generate_id(captureConn);
            xcb_damage_create(captureConn, damageId, frame, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
        }
        auto* error = xcb_request_check(
            captureConn, xcb_composite_redirect_window_checked(captureConn, frame,
                                                               XCB_COMPOSITE_REDIRECT_AUTOMATIC));
        // A compositing manager has the window redirected already: its pixmap is there.
        bool ok = !error || error->error_code == XCB_ACCESS;
        bool fresh = !error;
        free(error);
        if (ok && fresh && damage) {
            waitForRepaint(damageId);
        }
        if (damage) {
            xcb_damage_destroy(captureConn, damageId);
            xcb_flush(captureConn);
        }
        if (ok) {
            redirected.insert(frame);
        }
        return ok;
    }

    void waitForRepaint(xcb_damage_damage_t damageId) const {
        using Clock = std::chrono::steady_clock;
        xcb_flush(captureConn);
        auto deadline = Clock::now() + firstCaptureRepaintDeadline;
        std::optional<Clock::time_point> last;
        for (;;) {
            while (auto* e = xcb_poll_for_event(captureConn)) {
                if ((e->response_type & 0x7f) == damageEventBase + XCB_DAMAGE_NOTIFY) {
                    last = Clock::now();
                    xcb_damage_subtract(captureConn, damageId, XCB_NONE, XCB_NONE);
                    xcb_flush(captureConn);
                }
                free(e);
            }
            auto now = Clock::now();
            if (now >= deadline || (last && now - *last >= repaintQuiet)) {
                return;
            }
            auto until = last ? std::min(deadline, *last + repaintQuiet) : deadline;
            pollfd p{xcb_get_file_descriptor(captureConn), POLLIN, 0};
            ::poll(
                &p, 1,
                int(std::max<long long>(
                    1,
                    std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count())));
        }
    }

    bool ensureShm(std::size_t size) const {
        if (!shm) {
            return false;
        }
        if (shmAddress && shmSize >= size) {
            return true;
        }
        if (shmSegment) {
            xcb_shm_detach(captureConn, shmSegment);
            shmSegment = 0;
        }
        if (shmAddress) {
            shmdt(shmAddress);
            shmAddress = nullptr;
        }
        shmId = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
        if (shmId < 0) {
            shm = false;
            return false;
        }
        shmAddress = shmat(shmId, nullptr, 0);
        auto segment = xcb_generate_id(captureConn);
        auto* error = xcb_request_check(
            captureConn, xcb_shm_attach_checked(captureConn, segment, std::uint32_t(shmId), 0));
        // Marked for removal now: it goes away with the last detach, also if this process
        // dies.
        shmctl(shmId, IPC_RMID, nullptr);
        if (error || shmAddress == reinterpret_cast<void*>(-1)) {
            free(error);
            if (shmAddress != reinterpret_cast<void*>(-1)) {
                shmdt(shmAddress);
            }
            shmAddress = nullptr;
            shm = false; // a server on another machine: plain reads from now on
            return false;
        }
        shmSegment = segment;
        shmSize = size;
        return true;
    }

    std::optional<QImage> capture(xcb_window_t window) const {
        std::lock_guard lock(captureMutex);
        if (!composite) {
            return std::nullopt;
        }
        Reply geometry(
            xcb_get_geometry_reply(captureConn, xcb_get_geometry(captureConn, window), nullptr));
        Reply attributes(xcb_get_window_attributes_reply(
            captureConn, xcb_get_window_attributes(captureConn, window), nullptr));
        if (!geometry || !attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE ||
            geometry->width < 1 || geometry->height < 1) {
            return std::nullopt;
        }
        auto frame = topLevel(window);
        if (!frame || !ensureRedirected(*frame)) {
            return std::nullopt;
        }
        Reply offset(xcb_translate_coordinates_reply(
            captureConn, xcb_translate_coordinates(captureConn, window, *frame, 0, 0), nullptr));
        Reply frameGeometry(
            xcb_get_geometry_reply(captureConn, xcb_get_geometry(captureConn, *frame), nullptr));
        if (!offset || !frameGeometry) {
            return std::nullopt;
        }
        auto pixmap = xcb_generate_id(captureConn);
        auto* error = xcb_request_check(
            captureConn, xcb_composite_name_window_pixmap_checked(captureConn, *frame, pixmap));
        if (error) {
            free(error);
            return std::nullopt;
        }
        const int x = std::max(0, int(offset->dst_x));
        const int y = std::max(0, int(offset->dst_y));
        const int w = std::min(int(geometry->width), int(frameGeometry->width) - x);
        const int h = std::min(int(geometry->height), int(frameGeometry->height) - y);
        std::optional<QImage> image;
        if (w > 0 && h > 0) {
            image = read(pixmap, frameGeometry->depth, x, y, w, h);
        }
        xcb_free_pixmap(captureConn, pixmap);
        xcb_flush(captureConn);
        return image;
    }

    std::optional<QImage> read(xcb_pixmap_t pixmap, std::uint8_t depth, int x, int y, int w,
                               int h) const {
        if (depth != 24 && depth != 32) {
            return std::nullopt; // only true-colour visuals are read
        }
        const std::size_t size = std::size_t(w) * std::size_t(h) * 4;
        QImage image(w, h,
                     depth == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        const std::uint8_t* pixels = nullptr;
        std::size_t length = 0;
        Reply<xcb_get_image_reply_t> plain(nullptr);
        if (ensureShm(size)) {
            Reply shmImage(xcb_shm_get_image_reply(
                captureConn,
                xcb_shm_get_image(captureConn, pixmap, std::int16_t(x), std::int16_t(y),
                                  std::uint16_t(w), std::uint16_t(h), ~0u,
                                  XCB_IMAGE_FORMAT_Z_PIXMAP, shmSegment, 0),
                nullptr));
            if (shmImage) {
                pixels = static_cast<const std::uint8_t*>(shmAddress);
                length = size;
            }
        }
        if (!pixels) {
            plain = Reply(xcb_get_image_reply(
                captureConn,
                xcb_get_image(captureConn, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, std::int16_t(x),
                              std::int16_t(y), std::uint16_t(w), std::uint16_t(h), ~0u),
                nullptr));
            if (!plain) {
                return std::nullopt;
            }
            pixels = xcb_get_image_data(plain.p);
            length = std::size_t(xcb_get_image_data_length(plain.p));
        }
        if (length < size) {
            return std::nullopt;
        }
        // 32 bits a pixel, in the server's byte order, which on this machine's side is the
        // native order QImage's 32-bit formats use.
        for (int row = 0; row < h; ++row) {
            auto* dst = reinterpret_cast<std::uint32_t*>(image.scanLine(row));
            std::memcpy(dst, pixels + std::size_t(row) * std::size_t(w) * 4, std::size_t(w) * 4);
            if (depth == 24) {
                for (int i = 0; i < w; ++i) {
                    dst[i] |= 0xFF000000u;
                }
            }
        }
        return image;
    }
};

X11Desktop::X11Desktop(std::unique_ptr<Impl> impl)
    : impl_(std::move(impl)) {}

X11Desktop::~X11Desktop() = default;

std::unique_ptr<X11Desktop> X11Desktop::connect(const std::string& display, std::string* error) {
    auto fail = [&](std::string text) -> std::unique_ptr<X11Desktop> {
        if (error) {
            *error = std::move(text);
        }
        return nullptr;
    };
    const char* name = display.empty() ? nullptr : display.c_str();
    auto impl = std::make_unique<Impl>();
    int screen = 0;
    impl->conn = xcb_connect(name, &screen);
    if (xcb_connection_has_error(impl->conn)) {
        xcb_disconnect(impl->conn);
        impl->conn = nullptr;
        return fail(
            "cannot open the X11 display " +
            std::string(name ? name
                             : (std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "(none)")));
    }
    int captureScreen = 0;
    impl->captureConn = xcb_connect(name, &captureScreen);
    if (xcb_connection_has_error(impl->captureConn)) {
        return fail("cannot open a second connection to the X11 display");
    }
    auto it = xcb_setup_roots_iterator(xcb_get_setup(impl->conn));
    for (int i = 0; i < screen && it.rem; ++i) {
        xcb_screen_next(&it);
    }
    impl->root = it.data->root;
    auto cit = xcb_setup_roots_iterator(xcb_get_setup(impl->captureConn));
    for (int i = 0; i < captureScreen && cit.rem; ++i) {
        xcb_screen_next(&cit);
    }
    impl->captureRoot = cit.data->root;

    std::array<xcb_intern_atom_cookie_t, atomCount> cookies;
    for (int i = 0; i < atomCount; ++i) {
        cookies[i] =
            xcb_intern_atom(impl->conn, 0, std::uint16_t(std::strlen(atomNames[i])), atomNames[i]);
    }
    for (int i = 0; i < atomCount; ++i) {
        Reply r(xcb_intern_atom_reply(impl->conn, cookies[i], nullptr));
        impl->atoms[i] = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    auto* c = impl->captureConn;
    if (xcb_get_extension_data(c, &xcb_composite_id)->present) {
        Reply v(
            xcb_composite_query_version_reply(c, xcb_composite_query_version(c, 0, 2), nullptr));
        impl->composite = v && (v->major_version > 0 || v->minor_version >= 2);
    }
    if (xcb_get_extension_data(c, &xcb_shm_id)->present) {
        Reply v(xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr));
        impl->shm = bool(v);
    }
    if (auto* ext = xcb_get_extension_data(c, &xcb_damage_id); ext->present) {
        Reply v(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
        impl->damage = bool(v);
        impl->damageEventBase = ext->first_event;
    }
    if (xcb_get_extension_data(impl->conn, &xcb_screensaver_id)->present) {
        impl->screensaver = true;
    }
    if (!impl->composite) {
        qCInfo(lcX11) << "the X11 server has no Composite extension: windows cannot be captured";
    }
    return std::unique_ptr<X11Desktop>(new X11Desktop(std::move(impl)));
}

void X11Desktop::setAccessibilityTrust(std::function<bool()> trust) {
    impl_->trust = std::move(trust);
}

std::optional<double> X11Desktop::secondsSinceLastInput() const {
    if (!impl_->screensaver) {
        return std::nullopt;
    }
    auto* c = impl_->conn;
    Reply info(
        xcb_screensaver_query_info_reply(c, xcb_screensaver_query_info(c, impl_->root), nullptr));
    if (!info) {
        return std::nullopt;
    }
    return double(info->ms_since_user_input) / 1000.0;
}

bool X11Desktop::hasWindowManager() const {
    return impl_->hasWindowManager();
}

std::optional<std::vector<WindowInfo>> X11Desktop::windowList(std::uint32_t options,
                                                              std::uint32_t relative) const {
    bool onScreenOnlyOption = options & (onScreenOnly | onScreenAboveWindow);
    bool above = options & onScreenAboveWindow;
    bool excludeDesktop = options & excludeDesktopElements;
    // One window is read alone: the whole list would ask about every window there is.
    auto all =
        options & includingWindow ? impl_->windows({xcb_window_t(relative)}) : impl_->windows();
    if (above && std::none_of(all.begin(), all.end(),
                              [&](const WindowFacts& f) { return f.id == relative; })) {
        return std::vector<WindowInfo>{};
    }
    std::vector<WindowInfo> out;
    for (auto& f : all) {
        if (above && f.id == relative) {
            break; // front to back: the rest lies below
        }
        bool shown = Impl::onScreen(f);
        if ((onScreenOnlyOption && !shown) || (excludeDesktop && f.desktop)) {
            continue;
        }
        WindowInfo info;
        info.number = f.id;
        info.ownerPID = f.pid;
        info.layer = f.layer;
        info.bounds = f.bounds;
        if (f.bounds) {
            info.frame = f.frame;
        }
        info.alpha = f.alpha;
        info.name = f.name;
        info.onScreen = shown;
        out.push_back(std::move(info));
    }
    return out;
}

std::optional<QImage> X11Desktop::hardwareCaptureWindow(std::uint32_t windowID) const {
    return impl_->capture(windowID);
}

void X11Desktop::captureWindowAsync(std::uint32_t windowID, const Rect&,
                                    std::function<void(AsyncCaptureResult)> done) const {
    // The same pixmap read, off the caller's thread: X11 has one way to read a window.
    std::thread([this, windowID, done = std::move(done)]() mutable {
        done(AsyncCaptureResult(impl_->capture(windowID)));
    }).detach();
}

double X11Desktop::backingScaleFactor(const Rect&) const {
    return 1.0;
}

bool X11Desktop::keepVisible(std::uint32_t windowID, const Rect&) const {
    std::lock_guard lock(impl_->captureMutex);
    if (!impl_->composite) {
        return false;
    }
    auto* c = impl_->captureConn;
    Reply attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, windowID), nullptr));
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) {
        return false;
    }
    auto frame = impl_->topLevel(windowID);
    return frame && impl_->ensureRedirected(*frame);
}

ProcessID X11Desktop::currentPID() const {
    return ProcessID(::getpid());
}

std::optional<ProcessID> X11Desktop::frontmostPID() const {
    return activeWindowPID();
}

bool X11Desktop::unhide(ProcessID pid) const {
    bool asked = false;
    for (auto& f : impl_->windows()) {
        if (f.pid == pid && f.hidden) {
            // A pager's request (source 2): the window manager maps and raises the window.
            impl_->sendClientMessage(f.id, impl_->atom(netActiveWindow),
                                     {2, XCB_CURRENT_TIME, 0, 0, 0});
            asked = true;
        }
    }
    return asked;
}

bool X11Desktop::openInBackground(const std::string&) const {
    // Apps have no bundle identifiers here; launching by desktop entry waits for app
    // discovery.
    return false;
}

void X11Desktop::protectFocus(ProcessID, ProcessID) const {
    // The toolkit's launch focus guard does this, over the input desktop (the toolkit's
    // snapshot services put it in this one's place).
}

std::optional<bool> X11Desktop::accessibilityAuthorization() const {
    if (!impl_->trust) {
        return std::nullopt;
    }
    return impl_->trust();
}

std::optional<ProcessID> X11Desktop::activeWindowPID() const {
    auto active = impl_->activeWindow();
    if (!active) {
        // Without a window manager: the window with the input focus, or its top-level.
        auto* c = impl_->conn;
        Reply focus(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        if (!focus || focus->focus == XCB_NONE || focus->focus == impl_->root) {
            return std::nullopt;
        }
        active = focus->focus;
    }
    auto facts = impl_->facts({*active});
    if (!facts.empty() && facts[0].pid) {
        return facts[0].pid;
    }
    return std::nullopt;
}

std::optional<ProcessID> X11Desktop::keyboardFocusPID() const {
    auto* c = impl_->conn;
    Reply focus(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    if (!focus || focus->focus == XCB_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT) {
        return std::nullopt;
    }
    // Toolkits put the focus on a window inside their own (GTK's focus proxy): the nearest
    // window up from it that names its process.
    for (xcb_window_t w = focus->focus; w != XCB_NONE && w != impl_->root;) {
        const auto pid = impl_->cardinals(w, impl_->atom(netWmPid), XCB_ATOM_CARDINAL, 1);
        if (!pid.empty() && pid[0] != 0) {
            return ProcessID(pid[0]);
        }
        Reply tree(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
        if (!tree) {
            return std::nullopt;
        }
        w = tree->parent;
    }
    return std::nullopt;
}

std::optional<std::uint32_t> X11Desktop::windowFor(ProcessID pid, const std::string& title,
                                                   const std::optional<Rect>& bounds) const {
    // Toolkits tell a window's extents either without the frame (Qt) or with it (GTK).
    auto near = [](const Rect& a, const Rect& b) {
        return std::abs(a.x - b.x) <= 2 && std::abs(a.y - b.y) <= 2 &&
               std::abs(a.width - b.width) <= 2 && std::abs(a.height - b.height) <= 2;
    };
    std::optional<std::uint32_t> best;
    int bestScore = -1;
    int candidates = 0;
    for (auto& f : impl_->windows()) {
        if (f.pid != pid) {
            continue;
        }
        ++candidates;
        int score = 0;
        if (f.name && *f.name == title) {
            score += 2;
        }
        if (bounds && f.bounds && (near(*bounds, *f.bounds) || near(*bounds, f.frame))) {
            score += 3;
        }
        if (score > bestScore) {
            best = f.id;
            bestScore = score;
        }
    }
    if (bestScore > 0 || candidates == 1) {
        return best;
    }
    return std::nullopt;
}

std::optional<ProcessID> X11Desktop::windowPIDAt(double x, double y) const {
    for (auto& f : impl_->windows()) {
        const auto& r = f.frame;
        if (Impl::onScreen(f) && f.bounds && x >= r.x && y >= r.y && x < r.x + r.width &&
            y < r.y + r.height) {
            return f.pid;
        }
    }
    return std::nullopt;
}

bool X11Desktop::activate(std::uint32_t window) const {
    auto* c = impl_->conn;
    Reply attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    if (!attributes) {
        return false;
    }
    if (impl_->hasWindowManager()) {
        impl_->sendClientMessage(window, impl_->atom(netActiveWindow),
                                 {2, XCB_CURRENT_TIME, 0, 0, 0});
        return true;
    }
    const std::uint32_t stackAbove = XCB_STACK_MODE_ABOVE;
    xcb_map_window(c, window);
    xcb_configure_window(c, window, XCB_CONFIG_WINDOW_STACK_MODE, &stackAbove);
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
    xcb_flush(c);
    return true;
}

} // namespace torvane::platform::windows
