#include "platform/windows/X11DisplayScreens.h"

#include "platform/windows/XcbSupport.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QUuid>
#include <algorithm>
#include <map>
#include <xcb/randr.h>

namespace torvane::platform::windows {

namespace {

using xcb::Reply;

// The namespace of the EDID identifiers: any fixed UUID serves, as long as it never changes.
const QUuid edidNamespace(QStringLiteral("{6c1f5a4e-8d3b-4f0a-9b7e-2a5d3c9e1f40}"));

// The GUI application, or none in a console one (qGuiApp would take that for a GUI one).
QGuiApplication* guiApp() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance());
}

ax::Rect toRect(const QRectF& r) {
    return {r.x(), r.y(), r.width(), r.height()};
}

struct Monitor {
    std::string name;
    std::uint32_t nameAtom = 0;
    std::optional<std::uint32_t> firstOutput;
};

class X11DisplayScreens final : public DisplayScreens {
public:
    X11DisplayScreens(std::optional<std::string> display, QObject* parent)
        : DisplayScreens(parent) {
        if (display && guiApp() && QGuiApplication::platformName() == QLatin1String("xcb")) {
            conn_ = xcb::connectDisplay(*display, &root_);
        }
        if (!conn_) {
            // Not on X11: Qt's screens alone.
        } else if (xcb_connection_has_error(conn_)) {
            xcb_disconnect(conn_);
            conn_ = nullptr;
        } else {
            watchDisplay();
        }
        // Coalesced: one burst of notices (a monitor added resizes the root and adds a
        // screen) reads the list once, after the burst.
        refreshSoon_.setSingleShot(true);
        refreshSoon_.setInterval(0);
        QObject::connect(&refreshSoon_, &QTimer::timeout, this, [this] { refresh(); });
        if (guiApp()) {
            QObject::connect(guiApp(), &QGuiApplication::screenAdded, this, [this](QScreen* s) {
                watchScreen(s);
                refreshSoon_.start();
            });
            QObject::connect(guiApp(), &QGuiApplication::screenRemoved, this,
                             [this](QScreen*) { refreshSoon_.start(); });
            QObject::connect(guiApp(), &QGuiApplication::primaryScreenChanged, this,
                             [this](QScreen*) { refreshSoon_.start(); });
            for (auto* s : QGuiApplication::screens()) {
                watchScreen(s);
            }
        }
        list_ = read();
        main_ = readMain(list_);
    }

    ~X11DisplayScreens() override {
        delete notifier_;
        if (conn_) {
            xcb_disconnect(conn_);
        }
    }

    std::vector<DisplayScreen> screens() const override { return list_; }
    std::optional<DisplayScreen> mainScreen() const override { return main_; }

private:
    void watchScreen(QScreen* s) {
        QObject::connect(s, &QScreen::geometryChanged, this, [this] { refreshSoon_.start(); });
        QObject::connect(s, &QScreen::availableGeometryChanged, this,
                         [this] { refreshSoon_.start(); });
    }

    // Our own connection hears RandR's configuration changes and the root's property changes
    // (the work area, the current desktop), also before Qt has caught up with them.
    void watchDisplay() {
        const auto* ext = xcb_get_extension_data(conn_, &xcb_randr_id);
        if (ext && ext->present) {
            randrEvent_ = ext->first_event;
            Reply<xcb_randr_query_version_reply_t> version(xcb_randr_query_version_reply(
                conn_, xcb_randr_query_version(conn_, 1, 5), nullptr));
            hasMonitors_ = version && (version->major_version > 1 || (version->major_version == 1 &&
                                                                      version->minor_version >= 5));
            xcb_randr_select_input(
                conn_, root_,
                XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE |
                    XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE | XCB_RANDR_NOTIFY_MASK_OUTPUT_PROPERTY);
        }
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(conn_, root_, XCB_CW_EVENT_MASK, &mask);
        workArea_ = atom("_NET_WORKAREA");
        currentDesktop_ = atom("_NET_CURRENT_DESKTOP");
        edid_ = atom("EDID");
        xcb_flush(conn_);
        notifier_ = new QSocketNotifier(xcb_get_file_descriptor(conn_), QSocketNotifier::Read);
        QObject::connect(notifier_, &QSocketNotifier::activated, this, [this] { drain(); });
    }

    void drain() {
        bool relevant = false;
        while (auto* event = xcb_poll_for_event(conn_)) {
            const auto type = event->response_type & 0x7f;
            if (type == XCB_PROPERTY_NOTIFY) {
                const auto* p = reinterpret_cast<xcb_property_notify_event_t*>(event);
                relevant |= p->atom == workArea_ || p->atom == currentDesktop_;
            } else if (randrEvent_ && (type == randrEvent_ + XCB_RANDR_SCREEN_CHANGE_NOTIFY ||
                                       type == randrEvent_ + XCB_RANDR_NOTIFY)) {
                relevant = true;
            }
            free(event);
        }
        if (xcb_connection_has_error(conn_)) {
            notifier_->setEnabled(false);
        }
        if (relevant) {
            refreshSoon_.start();
        }
    }

    void refresh() {
        auto list = read();
        auto main = readMain(list);
        if (list == list_ && main == main_) {
            return;
        }
        list_ = std::move(list);
        main_ = std::move(main);
        emit screensChanged();
    }

    std::uint32_t atom(const std::string& name) const {
        Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(
            conn_, xcb_intern_atom(conn_, 0, std::uint16_t(name.size()), name.data()), nullptr));
        return r ? r->atom : 0;
    }

    std::string atomName(std::uint32_t a) const {
        Reply<xcb_get_atom_name_reply_t> r(
            xcb_get_atom_name_reply(conn_, xcb_get_atom_name(conn_, a), nullptr));
        if (!r) {
            return {};
        }
        return std::string(xcb_get_atom_name_name(r.p),
                           std::size_t(xcb_get_atom_name_name_length(r.p)));
    }

    std::vector<Monitor> monitors() const {
        std::vector<Monitor> out;
        if (!conn_ || !hasMonitors_) {
            return out;
        }
        Reply<xcb_randr_get_monitors_reply_t> r(
            xcb_randr_get_monitors_reply(conn_, xcb_randr_get_monitors(conn_, root_, 1), nullptr));
        if (!r) {
            return out;
        }
        for (auto it = xcb_randr_get_monitors_monitors_iterator(r.p); it.rem;
             xcb_randr_monitor_info_next(&it)) {
            Monitor m;
            m.nameAtom = it.data->name;
            m.name = atomName(it.data->name);
            if (xcb_randr_monitor_info_outputs_length(it.data) > 0) {
                const auto output = xcb_randr_monitor_info_outputs(it.data)[0];
                if (output != XCB_NONE) {
                    m.firstOutput = output;
                }
            }
            out.push_back(std::move(m));
        }
        return out;
    }

    std::string edidOf(std::uint32_t output) const {
        if (!edid_) {
            return {};
        }
        // 256 longs: the base block and up to seven extension blocks.
        Reply<xcb_randr_get_output_property_reply_t> r(xcb_randr_get_output_property_reply(
            conn_,
            xcb_randr_get_output_property(conn_, output, edid_, XCB_GET_PROPERTY_TYPE_ANY, 0, 256,
                                          0, 0),
            nullptr));
        if (!r || r->format != 8) {
            return {};
        }
        const auto* data = reinterpret_cast<const char*>(xcb_randr_get_output_property_data(r.p));
        return std::string(data, std::size_t(xcb_randr_get_output_property_data_length(r.p)));
    }

    // The current desktop's work area in the display's pixels; none without one.
    std::optional<QRect> workArea() const {
        if (!conn_ || !workArea_) {
            return std::nullopt;
        }
        std::uint32_t desktop = 0;
        Reply<xcb_get_property_reply_t> current(xcb_get_property_reply(
            conn_, xcb_get_property(conn_, 0, root_, currentDesktop_, XCB_ATOM_CARDINAL, 0, 1),
            nullptr));
        if (current && current->format == 32 && xcb_get_property_value_length(current.p) >= 4) {
            desktop = *static_cast<const std::uint32_t*>(xcb_get_property_value(current.p));
        }
        Reply<xcb_get_property_reply_t> area(xcb_get_property_reply(
            conn_, xcb_get_property(conn_, 0, root_, workArea_, XCB_ATOM_CARDINAL, desktop * 4, 4),
            nullptr));
        if (!area || area->format != 32 || xcb_get_property_value_length(area.p) < 16) {
            return std::nullopt;
        }
        const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(area.p));
        return QRect(int(v[0]), int(v[1]), int(v[2]), int(v[3]));
    }

    std::vector<DisplayScreen> read() const {
        std::vector<DisplayScreen> out;
        if (!guiApp()) {
            return out;
        }
        const auto known = monitors();
        const auto area = workArea();
        std::uint32_t counted = 0;
        for (auto* s : QGuiApplication::screens()) {
            ++counted;
            DisplayScreen d;
            const QRect frame = s->geometry();
            d.frame = toRect(frame);
            d.name = s->name().toStdString();
            d.visibleFrame = toRect(s->availableGeometry());
            if (area) {
                d.visibleFrame = d.frame;
                // The work area is in the display's pixels.
                const ScreenScale scale{frame, s->devicePixelRatio()};
                const QRect native(frame.topLeft(), frame.size() * scale.ratio);
                const QRect cut = native & *area;
                if (!cut.isEmpty()) {
                    d.visibleFrame = toRect(pointsFromPixels(QRectF(cut), {scale}));
                }
            }
            const auto m = std::find_if(known.begin(), known.end(),
                                        [&](const Monitor& k) { return k.name == d.name; });
            if (m != known.end()) {
                d.displayNumber = m->firstOutput ? *m->firstOutput : m->nameAtom;
                const auto edid =
                    m->firstOutput ? edidIdentifier(edidOf(*m->firstOutput)) : std::string();
                d.identifier = edid.empty() ? m->name : edid;
            } else {
                // A screen RandR does not list (an old server, or no connection of ours).
                d.displayNumber = counted;
                d.identifier = d.name;
            }
            out.push_back(std::move(d));
        }
        return out;
    }

    std::optional<DisplayScreen> readMain(const std::vector<DisplayScreen>& list) const {
        if (list.empty()) {
            return std::nullopt;
        }
        auto* primary = guiApp() ? QGuiApplication::primaryScreen() : nullptr;
        const auto screens = QGuiApplication::screens();
        const auto index = primary ? screens.indexOf(primary) : -1;
        if (index >= 0 && std::size_t(index) < list.size()) {
            return list[std::size_t(index)];
        }
        return list.front();
    }

    xcb_connection_t* conn_ = nullptr;
    xcb_window_t root_ = 0;
    bool hasMonitors_ = false;
    std::uint8_t randrEvent_ = 0;
    std::uint32_t workArea_ = 0;
    std::uint32_t currentDesktop_ = 0;
    std::uint32_t edid_ = 0;
    QSocketNotifier* notifier_ = nullptr;
    QTimer refreshSoon_;
    std::vector<DisplayScreen> list_;
    std::optional<DisplayScreen> main_;
};

} // namespace

std::string edidIdentifier(const std::string& edid) {
    if (edid.size() < 128) {
        return {};
    }
    // The base block names the monitor (maker, product, serial); the extensions may change
    // with the connection, so they are left out.
    const QByteArray base(edid.data(), 128);
    return QUuid::createUuidV5(edidNamespace, base)
        .toString(QUuid::WithoutBraces)
        .toUpper()
        .toStdString();
}

std::unique_ptr<DisplayScreens> connectX11Screens(const std::string& display, QObject* parent) {
    return std::make_unique<X11DisplayScreens>(display, parent);
}

std::unique_ptr<DisplayScreens> connectQtScreens(QObject* parent) {
    return std::make_unique<X11DisplayScreens>(std::nullopt, parent);
}

} // namespace torvane::platform::windows
