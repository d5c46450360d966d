#include "platform/cursor/QtCursorDesktop.h"

#include "platform/windows/FollowingWindow.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <xcb/xcb.h>

namespace torvane::platform::cursor {

namespace {

Rect toRect(const QRect& r) {
    return {double(r.x()), double(r.y()), double(r.width()), double(r.height())};
}

// The X connection when the application runs on X11.
xcb_connection_t* x11Connection() {
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb")) {
        return nullptr;
    }
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* c, const std::string& name) {
    auto* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, std::uint16_t(name.size()), name.data()), nullptr);
    xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return a;
}

// The paint callback draws on a transparent window.
class CursorWindow final : public QRasterWindow {
public:
    explicit CursorWindow(CursorDesktop::Paint paint)
        : paint_(std::move(paint)) {}
    // Where inside the window the drawing starts: the fraction of a point that the window's
    // whole-point position could not take.
    QPointF offset;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(QRect(QPoint(0, 0), size()), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.translate(offset);
        if (paint_) {
            paint_(painter);
        }
    }

private:
    CursorDesktop::Paint paint_;
};

class QtCursorPanel final : public CursorPanel {
public:
    QtCursorPanel(Size size, CursorDesktop::Paint paint, bool usesDisplay)
        : size_(size)
        , paint_(paint)
        , window_(std::move(paint))
        , x11_(usesDisplay ? x11Connection() : nullptr) {
        window_.setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                         Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus |
                         Qt::NoDropShadowWindowHint);
        QSurfaceFormat format = window_.format();
        format.setAlphaBufferSize(8);
        window_.setFormat(format);
        window_.resize(int(std::ceil(size.width)), int(std::ceil(size.height)));
        window_.create();
        if (x11_) {
            // Compositors give drag icons no shadow or fade; this window is the same kind of
            // pointer-following overlay.
            xcb_atom_t type = atom(x11_, "_NET_WM_WINDOW_TYPE");
            xcb_atom_t dnd = atom(x11_, "_NET_WM_WINDOW_TYPE_DND");
            if (type != XCB_ATOM_NONE && dnd != XCB_ATOM_NONE) {
                xcb_change_property(x11_, XCB_PROP_MODE_REPLACE, xid(), type, XCB_ATOM_ATOM, 32, 1,
                                    &dnd);
            }
        }
    }

    void setOrigin(double x, double y) override {
        const double wx = std::floor(x), wy = std::floor(y);
        window_.offset = QPointF(x - wx, y - wy);
        window_.setPosition(int(wx), int(wy));
    }

    void orderAbove(std::uint32_t windowID) override {
        show();
        windows::orderAbove(window_, windowID);
    }

    void orderFront() override {
        show();
        if (!x11_) {
            return;
        }
        const std::uint32_t values[] = {XCB_STACK_MODE_ABOVE};
        xcb_configure_window(x11_, xid(), XCB_CONFIG_WINDOW_STACK_MODE, values);
        xcb_flush(x11_);
    }

    void orderOut() override { window_.hide(); }
    bool isVisible() const override { return window_.isVisible(); }
    int level() const override { return level_; }
    // Stacking directly above the target's frame already puts the window in the target's
    // layer; X11 has no numbered levels to set beyond that.
    void setLevel(int level) override { level_ = level; }
    double alpha() const override { return window_.opacity(); }
    void setAlpha(double alpha) override {
        if (alpha != window_.opacity()) {
            window_.setOpacity(alpha);
        }
    }
    std::uint32_t windowNumber() const override { return std::uint32_t(window_.winId()); }

    void setNeedsDisplay() override {
        if (window_.isVisible()) {
            followCompositor();
        }
        // A raster window paints on an update request only what was marked dirty: a bare
        // request would leave the face drawn at its last expose (with a compositor, where no
        // shape change exposes the window, the pose of the frame it was shown at).
        window_.update();
    }

private:
    xcb_window_t xid() const { return xcb_window_t(window_.winId()); }

    void show() {
        if (window_.isVisible()) {
            return;
        }
        followCompositor();
        window_.show();
    }

    // Shapes the window to what it draws unless a compositor runs. Read at every frame: a
    // compositor that quits while the cursor shows would otherwise leave the window's clear
    // square shown black until the cursor hides.
    void followCompositor() {
        const bool wasShaped = shaped_;
        shaped_ = x11_ && !compositorRuns();
        if (shaped_) {
            updateShape();
        } else if (wasShaped) {
            window_.setMask(QRegion());
        }
    }

    // The selection "_NET_WM_CM_S<screen>" has an owner while a compositing manager runs.
    bool compositorRuns() {
        if (!compositorSelection_) {
            compositorSelection_ = compositorSelection();
        }
        if (*compositorSelection_ == XCB_ATOM_NONE) {
            return false;
        }
        auto* owner = xcb_get_selection_owner_reply(
            x11_, xcb_get_selection_owner(x11_, *compositorSelection_), nullptr);
        bool owned = owner && owner->owner != XCB_NONE;
        std::free(owner);
        return owned;
    }

    // The compositor's selection for the window's screen.
    xcb_atom_t compositorSelection() const {
        auto* geometry = xcb_get_geometry_reply(x11_, xcb_get_geometry(x11_, xid()), nullptr);
        if (!geometry) {
            return XCB_ATOM_NONE;
        }
        xcb_window_t root = geometry->root;
        std::free(geometry);
        int screen = 0;
        for (auto it = xcb_setup_roots_iterator(xcb_get_setup(x11_)); it.rem;
             xcb_screen_next(&it), ++screen) {
            if (it.data->root == root) {
                break;
            }
        }
        return atom(x11_, "_NET_WM_CM_S" + std::to_string(screen));
    }

    // The window's bounding shape: the pixels the paint callback covers at least half.
    void updateShape() {
        QImage image(int(std::ceil(size_.width)), int(std::ceil(size_.height)),
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.translate(window_.offset);
            if (paint_) {
                paint_(painter);
            }
        }
        QRegion region(QBitmap::fromImage(image.createAlphaMask(Qt::ThresholdAlphaDither)));
        // An empty mask would unshape the window and show its whole square.
        window_.setMask(region.isEmpty() ? QRegion(0, 0, 1, 1) : region);
    }

    Size size_;
    CursorDesktop::Paint paint_;
    CursorWindow window_;
    xcb_connection_t* x11_;
    int level_ = 0;
    bool shaped_ = false;
    std::optional<xcb_atom_t> compositorSelection_;
};

} // namespace

QtCursorDesktop::QtCursorDesktop(Display display)
    : display_(display) {}

QtCursorDesktop::~QtCursorDesktop() {
    for (auto& [id, timer] : timers_) {
        delete timer;
    }
}

QtCursorDesktop& QtCursorDesktop::shared() {
    // Never destroyed, like the cursor window that lives on it: Qt objects must not be torn
    // down after the application object at exit.
    static auto* desktop = new QtCursorDesktop;
    return *desktop;
}

bool QtCursorDesktop::canPresent() const {
    return qGuiApp && !QGuiApplication::screens().isEmpty();
}

std::vector<Screen> QtCursorDesktop::screens() const {
    std::vector<Screen> out;
    if (!qGuiApp) {
        return out;
    }
    for (auto* s : QGuiApplication::screens()) {
        out.push_back({toRect(s->geometry()), toRect(s->availableGeometry())});
    }
    return out;
}

std::optional<Screen> QtCursorDesktop::mainScreen() const {
    if (!qGuiApp || !QGuiApplication::primaryScreen()) {
        return std::nullopt;
    }
    auto* s = QGuiApplication::primaryScreen();
    return Screen{toRect(s->geometry()), toRect(s->availableGeometry())};
}

std::unique_ptr<CursorPanel> QtCursorDesktop::makePanel(Size size, Paint paint) {
    return std::make_unique<QtCursorPanel>(size, std::move(paint), display_ == Display::used);
}

double QtCursorDesktop::now() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

CursorDesktop::TimerId QtCursorDesktop::startTimer(double interval, bool repeating,
                                                   std::function<void()> fire) {
    TimerId id = ++next_;
    auto* timer = new QTimer;
    timer->setTimerType(Qt::PreciseTimer);
    timer->setSingleShot(!repeating);
    QObject::connect(timer, &QTimer::timeout, timer, [this, id, repeating, fire] {
        if (!repeating) {
            cancelTimer(id);
        }
        fire();
    });
    timer->start(std::chrono::milliseconds(std::llround(std::max(interval, 0.0) * 1000)));
    timers_[id] = timer;
    return id;
}

void QtCursorDesktop::cancelTimer(TimerId id) {
    auto it = timers_.find(id);
    if (it == timers_.end()) {
        return;
    }
    // The timer may be the one whose signal is running now.
    it->second->stop();
    it->second->deleteLater();
    timers_.erase(it);
}

} // namespace torvane::platform::cursor
