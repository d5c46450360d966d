#include "Torvane/overlays/pointer/CursorTrackingOverlay.h"

#include "Torvane/overlays/cards/InteractionOverlayPanel.h"
#include "platform/desktop/DesktopBackends.h"
#include "platform/input/PointerMotionSource.h"
#include "platform/windows/OverlayWindows.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPainterPath>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegion>
#include <QScreen>
#include <cmath>

namespace torvane::overlays {

CursorPaneSide* CursorPaneSide::right() {
    static auto* side = new CursorPaneSide;
    return side;
}

namespace cursorframe {

QRectF atPointer(QPointF p, QSizeF size, QPointF offset, QPointF anchor,
                 const std::vector<CursorScreen>& screens,
                 const std::optional<CursorScreen>& mainScreen) {
    const double w = size.width(), h = size.height();
    double x = p.x() + offset.x() - anchor.x();
    double y = p.y() + offset.y() - anchor.y();
    std::optional<QRectF> visible;
    for (const auto& s : screens) {
        if (s.frame.contains(p)) {
            visible = s.availableGeometry;
            break;
        }
    }
    if (!visible && mainScreen) {
        visible = mainScreen->availableGeometry;
    }
    if (!visible) {
        return {x, y, w, h};
    }
    // Mirrored about the line through the pointer: the offset taken the other way, and the
    // anchor measured from the far edge.
    if (x + w > visible->right()) {
        x = p.x() - offset.x() + anchor.x() - w;
    }
    if (y + h > visible->bottom()) {
        y = p.y() - offset.y() + anchor.y() - h;
    }
    return {x, y, w, h};
}

QRectF preservingTopLeft(const QRectF& current, QSizeF size,
                         const std::optional<CursorScreen>& screen) {
    double y = current.top();
    if (screen) {
        const double bottom = std::min(y + size.height(), screen->availableGeometry.bottom());
        y = bottom - size.height();
    }
    return {current.left(), y, size.width(), size.height()};
}

bool isLeftOf(const QRectF& frame, QPointF pointer) {
    return frame.right() <= pointer.x();
}

} // namespace cursorframe

namespace {

// The icon's window: it bypasses the window manager, never takes input or the focus, and is
// transparent around what it draws.
std::unique_ptr<QQuickWindow> makeIconWindow() {
    auto window = std::make_unique<QQuickWindow>();
    window->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                     Qt::WindowStaysOnTopHint | Qt::WindowTransparentForInput |
                     Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint);
    auto surface = window->format();
    surface.setAlphaBufferSize(8);
    window->setFormat(surface);
    window->setColor(Qt::transparent);
    window->setObjectName(QStringLiteral("cursorIconWindow"));
    return window;
}

bool sameOrigin(const QRectF& a, const QRectF& b) {
    return a.topLeft() == b.topLeft();
}

} // namespace

CursorTrackingOverlay::CursorTrackingOverlay(QObject* parent)
    : CursorTrackingOverlay(Dependencies{}, parent) {}

CursorTrackingOverlay::CursorTrackingOverlay(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , deps_(std::move(dependencies)) {
    if (!deps_.motion) {
        deps_.motion = platform::desktopBackends().pointerMotion;
    }
    if (!deps_.pointer) {
        deps_.pointer = [] { return QPointF(QCursor::pos()); };
    }
    if (!deps_.screens) {
        deps_.screens = [] {
            std::vector<CursorScreen> out;
            for (auto* s : QGuiApplication::screens()) {
                out.push_back({QRectF(s->geometry()), QRectF(s->availableGeometry())});
            }
            return out;
        };
    }
    if (!deps_.mainScreen) {
        deps_.mainScreen = []() -> std::optional<CursorScreen> {
            auto* s = QGuiApplication::primaryScreen();
            if (!s) {
                return std::nullopt;
            }
            return CursorScreen{QRectF(s->geometry()), QRectF(s->availableGeometry())};
        };
    }
    if (!deps_.move) {
        deps_.move = [](QWindow& window, QPointF origin) {
            platform::moveToFront(window, (origin * window.devicePixelRatio()).toPoint());
        };
    }
    if (!deps_.windows) {
        deps_.windows = platform::desktopBackends().overlayWindows;
    }
    if (!deps_.compositing) {
        auto* windows = deps_.windows;
        deps_.compositing = [windows] { return windows && windows->composited(); };
    }
    contrast_ = new CursorBackgroundContrast(deps_.contrast, this);
    side_ = new CursorPaneSide(this);
}

CursorTrackingOverlay::~CursorTrackingOverlay() {
    stopTracking();
    contrast_->stop();
    // The contents go with their windows.
    delete iconContent_.data();
    delete cardContent_.data();
}

QQuickWindow* CursorTrackingOverlay::iconWindow() const {
    return iconWindow_.get();
}

InteractionOverlayPanel* CursorTrackingOverlay::cardPanel() const {
    return cardPanel_.get();
}

QQuickWindow* CursorTrackingOverlay::window() const {
    return followsCursor_ ? iconWindow_.get() : cardPanel_.get();
}

QQuickItem* CursorTrackingOverlay::content() const {
    return followsCursor_ ? iconContent_.data() : cardContent_.data();
}

bool CursorTrackingOverlay::isVisible() const {
    return (iconWindow_ && iconWindow_->isVisible()) || (cardPanel_ && cardPanel_->isVisible());
}

std::optional<CursorScreen> CursorTrackingOverlay::screenOf(QPointF point) const {
    for (const auto& s : deps_.screens()) {
        if (s.frame.contains(point)) {
            return s;
        }
    }
    return std::nullopt;
}

QRectF CursorTrackingOverlay::frame(QSizeF size) const {
    return cursorframe::atPointer(deps_.pointer(), size, offset_, anchor_, deps_.screens(),
                                  deps_.mainScreen());
}

QRectF CursorTrackingOverlay::resizedFramePreservingTopLeft(QSizeF size) const {
    return cursorframe::preservingTopLeft(frame_, size, screenOf(frame_.center()));
}

void CursorTrackingOverlay::startTracking() {
    if (subscription_ || !deps_.motion) {
        return;
    }
    QPointer<CursorTrackingOverlay> self(this);
    subscription_ = deps_.motion->subscribe([self](const platform::input::PointerMotion&) {
        if (self) {
            self->moveToCursor();
        }
    });
}

void CursorTrackingOverlay::stopTracking() {
    if (subscription_ && deps_.motion) {
        deps_.motion->unsubscribe(*subscription_);
    }
    subscription_.reset();
}

void CursorTrackingOverlay::moveToCursor() {
    if (!followsCursor_ || !iconWindow_ || !iconWindow_->isVisible()) {
        return;
    }
    const auto p = deps_.pointer();
    const auto next = cursorframe::atPointer(p, frame_.size(), offset_, anchor_, deps_.screens(),
                                             deps_.mainScreen());
    const bool left = cursorframe::isLeftOf(next, p);
    if (left != side_->isLeft()) {
        side_->flip(left);
    }
    if (!sameOrigin(next, frame_)) {
        frame_ = next;
        deps_.move(*iconWindow_, next.topLeft());
    }
}

void CursorTrackingOverlay::installContent(QQuickWindow& window,
                                           std::unique_ptr<QQuickItem> content,
                                           QPointer<QQuickItem>& slot, bool interactive) {
    if (content) {
        delete slot.data();
        slot = content.release();
        slot->setParent(window.contentItem());
        slot->setParentItem(window.contentItem());
    }
    if (slot) {
        slot->setEnabled(interactive || &window == iconWindow_.get());
        slot->setAcceptedMouseButtons(interactive ? slot->acceptedMouseButtons() : Qt::NoButton);
    }
}

void CursorTrackingOverlay::show(QSizeF size, QPointF offset, std::optional<QPointF> anchor,
                                 bool followsCursor, bool isInteractive, bool isDraggable,
                                 std::unique_ptr<QQuickItem> content) {
    const bool wasVisible = isVisible();
    const bool wasFollowing = followsCursor_;
    const bool cardUp = cardPanel_ && cardPanel_->isVisible();
    offset_ = offset;
    anchor_ = anchor.value_or(QPointF(size.width() / 2, size.height() / 2));
    followsCursor_ = followsCursor;
    isInteractive_ = isInteractive;
    isDraggable_ = isDraggable;
    const auto p = deps_.pointer();

    QRectF next;
    if (followsCursor) {
        startTracking();
        next = frame(size);
    } else {
        stopTracking();
        // An open card never gets shorter through a new showing.
        const double height = cardUp ? std::max(size.height(), frame_.height()) : size.height();
        next = (!wasFollowing && cardUp) ? resizedFramePreservingTopLeft({size.width(), height})
                                         : frame({size.width(), height});
    }
    side_->setSilently(cursorframe::isLeftOf(next, p));

    if (followsCursor) {
        if (!iconWindow_) {
            iconWindow_ = makeIconWindow();
        }
        // The icon replaces the card.
        if (cardPanel_ && cardPanel_->isVisible()) {
            cardPanel_->hide();
        }
        if (content) {
            delete cardContent_.data();
        }
        installContent(*iconWindow_, std::move(content), iconContent_, false);
        if (iconContent_) {
            iconContent_->setSize(next.size());
        }
        frame_ = next;
        followCompositor();
        if (iconWindow_->geometry() != next.toAlignedRect() || !iconWindow_->isVisible()) {
            iconWindow_->setGeometry(next.toAlignedRect());
        }
        if (!iconWindow_->isVisible()) {
            iconWindow_->show();
        }
        // Over every window raised since, as each move keeps it.
        deps_.move(*iconWindow_, next.topLeft());
    } else {
        if (!cardPanel_) {
            InteractionOverlayPanel::Dependencies panelDeps;
            panelDeps.windows = deps_.windows;
            panelDeps.activeWindows = deps_.activeWindows;
            panelDeps.pointer = deps_.pointer;
            cardPanel_ = std::make_unique<InteractionOverlayPanel>(std::move(panelDeps));
            cardPanel_->setObjectName(QStringLiteral("cursorCardPanel"));
        }
        if (iconWindow_ && iconWindow_->isVisible()) {
            iconWindow_->hide();
        }
        if (content) {
            delete iconContent_.data();
        }
        installContent(*cardPanel_, std::move(content), cardContent_, isInteractive);
        if (cardContent_) {
            cardContent_->setSize(next.size());
        }
        contrast_->stop();
        frame_ = next;
        if (cardPanel_->level() != InteractionOverlayPanel::floatingLevel) {
            cardPanel_->setLevel(InteractionOverlayPanel::floatingLevel);
        }
        cardPanel_->setIgnoresMouse(!isInteractive);
        if (cardPanel_->geometry() != next.toAlignedRect()) {
            cardPanel_->setGeometry(next.toAlignedRect());
        }
        if (!cardPanel_->isVisible()) {
            cardPanel_->show();
        }
    }
    if (wasVisible != isVisible() || wasFollowing != followsCursor_) {
        emit visibleChanged();
    }
}

void CursorTrackingOverlay::hide() {
    if (!isVisible() && !presentedKey && !impressionID) {
        return;
    }
    const bool wasVisible = isVisible();
    presentedKey.reset();
    impressionID.reset();
    contrast_->stop();
    stopTracking();
    if (iconWindow_) {
        iconWindow_->hide();
    }
    if (cardPanel_) {
        cardPanel_->hide();
    }
    if (followsCursor_) {
        delete iconContent_.data();
    }
    if (wasVisible) {
        emit visibleChanged();
    }
}

void CursorTrackingOverlay::resizePreservingTopLeft(QSizeF size) {
    double w = size.width(), h = size.height();
    if (!std::isfinite(w) || !std::isfinite(h) || !(w > 0) || !(h > 0)) {
        return;
    }
    if (const auto screen = screenOf(frame_.center())) {
        w = std::min(w, screen->availableGeometry.width());
        h = std::min(h, screen->availableGeometry.height());
    }
    if (frame_.size() == QSizeF(w, h)) {
        return;
    }
    const auto next = resizedFramePreservingTopLeft({w, h});
    frame_ = next;
    if (auto* item = content()) {
        item->setSize(next.size());
    }
    if (auto* win = window()) {
        win->setGeometry(next.toAlignedRect());
    }
}

void CursorTrackingOverlay::sampleBackground(std::optional<QRectF> rect) {
    if (!rect) {
        contrast_->stop();
        return;
    }
    QPointer<CursorTrackingOverlay> self(this);
    contrast_->start(
        [self]() -> std::optional<QPointF> {
            if (!self || !self->followsCursor_ || !self->iconWindow_ ||
                !self->iconWindow_->isVisible()) {
                return std::nullopt;
            }
            return self->frame_.topLeft();
        },
        *rect);
}

void CursorTrackingOverlay::followCompositor() {
    const bool translucent = deps_.compositing();
    if (translucent != translucent_) {
        translucent_ = translucent;
        emit translucentChanged();
    }
    if (shapeConnection_) {
        disconnect(shapeConnection_);
        shapeConnection_ = {};
    }
    if (iconContent_) {
        QQmlProperty property(iconContent_.data(), QStringLiteral("translucent"));
        if (property.isValid() && property.isWritable()) {
            property.write(translucent_);
        }
        QQmlProperty plate(iconContent_.data(), QStringLiteral("plateRect"));
        if (plate.isValid() && plate.hasNotifySignal()) {
            shapeConnection_ =
                connect(iconContent_.data(), plate.property().notifySignal(), this,
                        metaObject()->method(metaObject()->indexOfSlot("updateShape()")));
        }
    }
    updateShape();
}

void CursorTrackingOverlay::updateShape() {
    if (!iconWindow_) {
        return;
    }
    if (translucent_ || !iconContent_) {
        iconWindow_->setMask(QRegion());
        return;
    }
    // Without a compositor the window's clear pixels would show black: the window is cut to
    // its plate, and the plate is drawn solid.
    const auto plate = iconContent_->property("plateRect").toRectF();
    if (plate.isEmpty()) {
        iconWindow_->setMask(QRegion());
        return;
    }
    const double radius = iconContent_->property("plateRadius").toDouble();
    QPainterPath path;
    path.addRoundedRect(plate, radius, radius);
    const QRegion region(path.toFillPolygon().toPolygon());
    iconWindow_->setMask(region.isEmpty() ? QRegion(0, 0, 1, 1) : region);
}

} // namespace torvane::overlays

#include "moc_CursorTrackingOverlay.cpp" // NOLINT(bugprone-suspicious-include)
