// The glow layer on an X11 display, over xcb: a connection of its own whose events are read on
// the GUI thread as they arrive.

#include "platform/windows/GlowWindow.h"
#include "platform/windows/XcbSupport.h"

#include <QSocketNotifier>
#include <cstring>
#include <xcb/randr.h>
#include <xcb/shape.h>
#include <xcb/xfixes.h>

namespace torvane::platform::windows {

namespace {

using xcb::Reply;

xcb_atom_t intern(xcb_connection_t* conn, const char* name) {
    Reply r(xcb_intern_atom_reply(
        conn, xcb_intern_atom(conn, 0, std::uint16_t(std::strlen(name)), name), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

class X11GlowWindow final : public GlowWindow {
public:
    X11GlowWindow(xcb_connection_t* conn, xcb_window_t root)
        : conn_(conn)
        , root_(root) {
        auto it = xcb_setup_roots_iterator(xcb_get_setup(conn_));
        for (; it.rem; xcb_screen_next(&it)) {
            if (it.data->root == root_) {
                screen_ = it.data;
                break;
            }
        }
        netWmState_ = intern(conn_, "_NET_WM_STATE");
        netWmStateAbove_ = intern(conn_, "_NET_WM_STATE_ABOVE");
        netWmDesktop_ = intern(conn_, "_NET_WM_DESKTOP");
        opacityAtom_ = intern(conn_, "_NET_WM_WINDOW_OPACITY");
        const auto number = std::to_string(screenNumber());
        cmAtom_ = intern(conn_, ("_NET_WM_CM_S" + number).c_str());
        const auto* shape = xcb_get_extension_data(conn_, &xcb_shape_id);
        const auto* fixes = xcb_get_extension_data(conn_, &xcb_xfixes_id);
        available_ = shape && shape->present && fixes && fixes->present;
        if (fixes && fixes->present) {
            // XFixes answers nothing before its version is asked.
            free(xcb_xfixes_query_version_reply(conn_, xcb_xfixes_query_version(conn_, 5, 0),
                                                nullptr));
        }
        notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(conn_),
                                                      QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                         [this] { readEvents(); });
    }

    ~X11GlowWindow() override {
        notifier_.reset();
        if (window_) {
            xcb_destroy_window(conn_, window_);
        }
        xcb_disconnect(conn_);
    }

    bool available() const override { return available_; }

    bool composited() const override {
        const Answered answered(*this);
        Reply owner(
            xcb_get_selection_owner_reply(conn_, xcb_get_selection_owner(conn_, cmAtom_), nullptr));
        return owner && owner->owner != XCB_NONE;
    }

    std::vector<QRect> displays() const override {
        const Answered answered(*this);
        std::vector<QRect> list;
        Reply monitors(
            xcb_randr_get_monitors_reply(conn_, xcb_randr_get_monitors(conn_, root_, 1), nullptr));
        if (monitors) {
            auto it = xcb_randr_get_monitors_monitors_iterator(monitors.p);
            for (; it.rem; xcb_randr_monitor_info_next(&it)) {
                list.emplace_back(it.data->x, it.data->y, it.data->width, it.data->height);
            }
        }
        if (list.empty() && screen_) {
            list.emplace_back(0, 0, screen_->width_in_pixels, screen_->height_in_pixels);
        }
        return list;
    }

    std::optional<QRect> frame(std::uint32_t target) const override {
        const Answered answered(*this);
        const auto top = frameOf(target);
        if (!top) {
            return std::nullopt;
        }
        Reply g(xcb_get_geometry_reply(conn_, xcb_get_geometry(conn_, *top), nullptr));
        if (!g) {
            return std::nullopt;
        }
        const int border = g->border_width;
        return QRect(g->x, g->y, g->width + 2 * border, g->height + 2 * border);
    }

    bool isShown(std::uint32_t target) const override {
        const Answered answered(*this);
        const auto top = frameOf(target);
        if (!top) {
            return false;
        }
        Reply a(xcb_get_window_attributes_reply(conn_, xcb_get_window_attributes(conn_, *top),
                                                nullptr));
        return a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    int level(std::uint32_t target) const override {
        const Answered answered(*this);
        Reply p(xcb_get_property_reply(
            conn_, xcb_get_property(conn_, 0, target, netWmState_, XCB_ATOM_ATOM, 0, 64), nullptr));
        if (!p || p->format != 32) {
            return 0;
        }
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(p.p));
        const int n = xcb_get_property_value_length(p.p) / 4;
        for (int i = 0; i < n; ++i) {
            if (atoms[i] == netWmStateAbove_) {
                return 1;
            }
        }
        return 0;
    }

    std::optional<std::uint32_t> desktop(std::uint32_t target) const override {
        const Answered answered(*this);
        Reply p(xcb_get_property_reply(
            conn_, xcb_get_property(conn_, 0, target, netWmDesktop_, XCB_ATOM_CARDINAL, 0, 1),
            nullptr));
        if (!p || p->format != 32 || xcb_get_property_value_length(p.p) < 4) {
            return std::nullopt;
        }
        return *static_cast<const std::uint32_t*>(xcb_get_property_value(p.p));
    }

    void watch(std::optional<std::uint32_t> target) override {
        const Answered answered(*this);
        if (watchedClient_) {
            const std::uint32_t none = 0;
            xcb_change_window_attributes(conn_, *watchedClient_, XCB_CW_EVENT_MASK, &none);
            if (watchedFrame_ && *watchedFrame_ != *watchedClient_) {
                xcb_change_window_attributes(conn_, *watchedFrame_, XCB_CW_EVENT_MASK, &none);
            }
        }
        watchedClient_.reset();
        watchedFrame_.reset();
        // What lay below the frame when it was last heard says nothing of a new watch: the frame
        // may have been restacked meanwhile unheard, so its next restack is told whatever it is.
        lastAbove_.reset();
        if (target) {
            watchedClient_ = *target;
            watchedFrame_ = frameOf(*target);
            // The client's own destruction is heard too: a window withdrawn loses its frame.
            const std::uint32_t property =
                XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
            xcb_change_window_attributes(conn_, *target, XCB_CW_EVENT_MASK, &property);
            if (watchedFrame_ && *watchedFrame_ != *target) {
                const std::uint32_t structure = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
                xcb_change_window_attributes(conn_, *watchedFrame_, XCB_CW_EVENT_MASK, &structure);
            }
            // Asked after the selections, the frame's geometry is what its next change is told
            // against, a frame that is the client's own window too; and its answer says the server
            // has made the selections, so a change made once this returns is heard. (Another
            // client's request may be served before this connection's, however late it was sent.)
            const auto frame = watchedFrame_.value_or(*target);
            Reply g(xcb_get_geometry_reply(conn_, xcb_get_geometry(conn_, frame), nullptr));
            if (g) {
                last_ = QRect(g->x, g->y, g->width, g->height);
            }
        }
        flush();
    }

    bool create() override {
        const Answered answered(*this);
        if (window_) {
            return true;
        }
        if (!screen_) {
            return false;
        }
        depth_ = screen_->root_depth;
        xcb_visualid_t visual = screen_->root_visual;
        xcb_colormap_t colormap = screen_->default_colormap;
        if (const auto argb = argbVisual()) {
            depth_ = 32;
            visual = *argb;
            colormap = xcb_generate_id(conn_);
            xcb_create_colormap(conn_, XCB_COLORMAP_ALLOC_NONE, colormap, root_, visual);
        }
        window_ = xcb_generate_id(conn_);
        const std::uint32_t values[] = {0, 0, 1, colormap};
        auto cookie = xcb_create_window_checked(conn_, depth_, window_, root_, -9999, -9999, 1, 1,
                                                0, XCB_WINDOW_CLASS_INPUT_OUTPUT, visual,
                                                XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL |
                                                    XCB_CW_OVERRIDE_REDIRECT | XCB_CW_COLORMAP,
                                                values);
        if (auto* error = xcb_request_check(conn_, cookie)) {
            free(error);
            window_ = 0;
            return false;
        }
        // Every press goes through to what lies below.
        xcb_shape_rectangles(conn_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT,
                             XCB_CLIP_ORDERING_UNSORTED, window_, 0, 0, 0, nullptr);
        flush();
        return true;
    }

    bool exists() const override { return window_ != 0; }
    std::uint32_t windowID() const override { return window_; }

    bool setShape(const std::optional<QRegion>& region) override {
        const Answered answered(*this);
        if (!window_) {
            return false;
        }
        xcb_void_cookie_t cookie;
        if (!region) {
            cookie = xcb_shape_mask_checked(conn_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, window_,
                                            0, 0, XCB_NONE);
        } else {
            std::vector<xcb_rectangle_t> rects;
            for (const QRect& r : *region) {
                rects.push_back({std::int16_t(r.x()), std::int16_t(r.y()), std::uint16_t(r.width()),
                                 std::uint16_t(r.height())});
            }
            cookie = xcb_shape_rectangles_checked(conn_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING,
                                                  XCB_CLIP_ORDERING_UNSORTED, window_, 0, 0,
                                                  std::uint32_t(rects.size()), rects.data());
        }
        if (auto* error = xcb_request_check(conn_, cookie)) {
            free(error);
            return false;
        }
        return true;
    }

    bool draw(const QImage& image, QColor solid) override {
        if (!window_) {
            return false;
        }
        if (image.isNull() || depth_ != 32) {
            const std::uint32_t pixel =
                depth_ == 32 ? premultiplied(solid) : solid.rgb() & 0xffffff;
            xcb_change_window_attributes(conn_, window_, XCB_CW_BACK_PIXEL, &pixel);
        } else {
            const auto argb = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            const auto pixmap = xcb_generate_id(conn_);
            xcb_create_pixmap(conn_, 32, pixmap, window_, std::uint16_t(argb.width()),
                              std::uint16_t(argb.height()));
            const auto gc = xcb_generate_id(conn_);
            xcb_create_gc(conn_, gc, pixmap, 0, nullptr);
            // In strips that each fit one request.
            const std::size_t limit = std::size_t(xcb_get_maximum_request_length(conn_)) * 4 - 64;
            const std::size_t row = std::size_t(argb.bytesPerLine());
            const int rows = std::max(1, int(limit / row));
            for (int y = 0; y < argb.height(); y += rows) {
                const int n = std::min(rows, argb.height() - y);
                xcb_put_image(conn_, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc,
                              std::uint16_t(argb.width()), std::uint16_t(n), 0, std::int16_t(y), 0,
                              32, std::uint32_t(row * std::size_t(n)), argb.constScanLine(y));
            }
            xcb_free_gc(conn_, gc);
            xcb_change_window_attributes(conn_, window_, XCB_CW_BACK_PIXMAP, &pixmap);
            xcb_free_pixmap(conn_, pixmap);
        }
        xcb_clear_area(conn_, 0, window_, 0, 0, 0, 0);
        flush();
        return true;
    }

    bool place(const QRect& frame, std::uint32_t above) override {
        const Answered answered(*this);
        if (!window_) {
            return false;
        }
        const auto top = frameOf(above);
        std::uint32_t values[6] = {std::uint32_t(frame.x()),
                                   std::uint32_t(frame.y()),
                                   std::uint32_t(std::max(1, frame.width())),
                                   std::uint32_t(std::max(1, frame.height())),
                                   0,
                                   XCB_STACK_MODE_ABOVE};
        std::uint16_t mask = XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT | XCB_CONFIG_WINDOW_STACK_MODE;
        if (top) {
            values[4] = *top;
            mask |= XCB_CONFIG_WINDOW_SIBLING;
        } else {
            values[4] = XCB_STACK_MODE_ABOVE;
        }
        xcb_configure_window(conn_, window_, mask, values);
        flush();
        return bool(top);
    }

    bool moveTo(QPoint origin) override {
        if (!window_) {
            return false;
        }
        const std::uint32_t values[] = {std::uint32_t(origin.x()), std::uint32_t(origin.y())};
        xcb_configure_window(conn_, window_, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
        flush();
        return true;
    }

    bool map() override {
        const Answered answered(*this);
        if (!window_) {
            return false;
        }
        if (auto* error = xcb_request_check(conn_, xcb_map_window_checked(conn_, window_))) {
            free(error);
            return false;
        }
        return true;
    }

    void unmap() override {
        if (window_) {
            xcb_unmap_window(conn_, window_);
            flush();
        }
    }

    void setOpacity(double alpha) override {
        if (!window_) {
            return;
        }
        const auto value = std::uint32_t(std::clamp(alpha, 0.0, 1.0) * 0xffffffffu);
        xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, window_, opacityAtom_, XCB_ATOM_CARDINAL,
                            32, 1, &value);
        flush();
    }

private:
    int screenNumber() const {
        int n = 0;
        auto it = xcb_setup_roots_iterator(xcb_get_setup(conn_));
        for (; it.rem; xcb_screen_next(&it), ++n) {
            if (it.data->root == root_) {
                return n;
            }
        }
        return 0;
    }

    static std::uint32_t premultiplied(QColor c) {
        const auto a = c.alpha();
        return std::uint32_t(a) << 24 | std::uint32_t(c.red() * a / 255) << 16 |
               std::uint32_t(c.green() * a / 255) << 8 | std::uint32_t(c.blue() * a / 255);
    }

    std::optional<xcb_visualid_t> argbVisual() const {
        for (auto d = xcb_screen_allowed_depths_iterator(screen_); d.rem; xcb_depth_next(&d)) {
            if (d.data->depth != 32) {
                continue;
            }
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
                if (v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR) {
                    return v.data->visual_id;
                }
            }
        }
        return std::nullopt;
    }

    std::optional<xcb_window_t> frameOf(std::uint32_t client) const {
        if (watchedClient_ == client && watchedFrame_) {
            return watchedFrame_;
        }
        return xcb::topLevelWindow(conn_, root_, client);
    }

    // What the handlers ask meanwhile is read with the queue by the same loop.
    void readEvents() {
        reading_ = true;
        while (auto* event = xcb_poll_for_event(conn_)) {
            handle(event);
            free(event);
        }
        reading_ = false;
    }

    // A question asked on this connection reads its answer from the socket together with the
    // events that came before it, and so may a request sent (xcb reads what came while it waits
    // to write). Those wait in the connection's queue and no longer wake the notifier, so each
    // question and each flush is followed by a read of the queue on the event loop's next turn.
    void flush() const {
        xcb_flush(conn_);
        readQueueSoon();
    }

    struct Answered {
        const X11GlowWindow& layer;
        explicit Answered(const X11GlowWindow& l)
            : layer(l) {}
        Answered(const Answered&) = delete;
        Answered& operator=(const Answered&) = delete;
        ~Answered() { layer.readQueueSoon(); }
    };

    void readQueueSoon() const {
        if (queueReadPosted_ || reading_ || !notifier_) {
            return;
        }
        queueReadPosted_ = true;
        auto* self = const_cast<X11GlowWindow*>(this);
        QMetaObject::invokeMethod(
            notifier_.get(),
            [self] {
                self->queueReadPosted_ = false;
                self->readQueuedEvents();
            },
            Qt::QueuedConnection);
    }

    void readQueuedEvents() {
        reading_ = true;
        while (auto* event = xcb_poll_for_queued_event(conn_)) {
            handle(event);
            free(event);
        }
        reading_ = false;
    }

    void handle(xcb_generic_event_t* event) {
        if (!watchedClient_ || !onEvent) {
            return;
        }
        const auto client = *watchedClient_;
        const auto frame = watchedFrame_.value_or(client);
        switch (event->response_type & 0x7f) {
        case XCB_DESTROY_NOTIFY: {
            const auto* e = reinterpret_cast<xcb_destroy_notify_event_t*>(event);
            if (e->window == frame || e->window == client) {
                onEvent(Event::close, client);
            }
            break;
        }
        case XCB_UNMAP_NOTIFY: {
            const auto* e = reinterpret_cast<xcb_unmap_notify_event_t*>(event);
            if (e->window == frame) {
                onEvent(Event::hide, client);
            }
            break;
        }
        case XCB_MAP_NOTIFY: {
            const auto* e = reinterpret_cast<xcb_map_notify_event_t*>(event);
            if (e->window == frame) {
                onEvent(Event::unhide, client);
            }
            break;
        }
        case XCB_CONFIGURE_NOTIFY: {
            const auto* e = reinterpret_cast<xcb_configure_notify_event_t*>(event);
            if (e->window != frame) {
                break;
            }
            const QRect now(e->x, e->y, e->width, e->height);
            const bool resized = now.size() != last_.size();
            const bool moved = now.topLeft() != last_.topLeft();
            // The glow directly under the frame is out of place however it got there: putting the
            // glow back over the frame changes what lies below the frame without the frame
            // hearing of it, so the frame's next raise lands over the glow with the same
            // neighbour below as the last one.
            const bool restacked = !lastAbove_ || e->above_sibling != *lastAbove_ ||
                                   (window_ && e->above_sibling == window_);
            last_ = now;
            lastAbove_ = e->above_sibling;
            if (resized) {
                onEvent(Event::resize, client);
            } else if (moved) {
                onEvent(Event::move, client);
            }
            if (restacked) {
                onEvent(Event::reorder, client);
            }
            break;
        }
        case XCB_PROPERTY_NOTIFY: {
            const auto* e = reinterpret_cast<xcb_property_notify_event_t*>(event);
            if (e->window == client && e->atom == netWmState_) {
                onEvent(Event::level, client);
            }
            break;
        }
        default:
            break;
        }
    }

    xcb_connection_t* conn_;
    xcb_window_t root_;
    xcb_screen_t* screen_ = nullptr;
    xcb_atom_t netWmState_ = 0, netWmStateAbove_ = 0, netWmDesktop_ = 0, opacityAtom_ = 0,
               cmAtom_ = 0;
    bool available_ = false;
    std::unique_ptr<QSocketNotifier> notifier_;
    mutable bool queueReadPosted_ = false;
    bool reading_ = false;
    xcb_window_t window_ = 0;
    std::uint8_t depth_ = 24;
    std::optional<std::uint32_t> watchedClient_;
    std::optional<xcb_window_t> watchedFrame_;
    QRect last_;
    std::optional<xcb_window_t> lastAbove_;
};

} // namespace

std::unique_ptr<GlowWindow> makeX11GlowWindow(const std::string& display) {
    xcb_window_t root = 0;
    auto* conn = xcb::connectDisplay(display, &root);
    if (xcb_connection_has_error(conn)) {
        xcb_disconnect(conn);
        return nullptr;
    }
    return std::make_unique<X11GlowWindow>(conn, root);
}

} // namespace torvane::platform::windows
