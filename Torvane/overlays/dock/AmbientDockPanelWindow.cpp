#include "Torvane/overlays/dock/AmbientDockPanelWindow.h"

#include "Torvane/overlays/cards/InteractionOverlayPanel.h"
#include "platform/desktop/DesktopBackends.h"
#include "platform/windows/OverlayWindows.h"

#include <QQuickItem>

namespace torvane::overlays {

namespace {

void polishAll(QQuickItem* item) {
    item->ensurePolished();
    for (auto* child : item->childItems()) {
        polishAll(child);
    }
}

} // namespace

AmbientDockPanelWindow::AmbientDockPanelWindow(std::unique_ptr<QQuickItem> view,
                                               const QString& title, bool takesKeys,
                                               platform::windows::OverlayWindows* windows,
                                               const QString& surface, double surfaceRadius)
    : windows_(windows ? windows : platform::desktopBackends().overlayWindows)
    , surfaceRadius_(surfaceRadius) {
    InteractionOverlayPanel::Dependencies deps;
    deps.windows = windows_;
    panel_ = std::make_unique<InteractionOverlayPanel>(std::move(deps));
    panel_->setTitle(title);
    panel_->setTakesKeys(takesKeys);
    panel_->onMouseDown = [this] {
        if (onMouseDown) {
            onMouseDown();
        }
    };
    // Moves come one coordinate at a time; the panel hears of them once, after both.
    auto moved = [this] {
        if (moveQueued_) {
            return;
        }
        moveQueued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                moveQueued_ = false;
                if (onMoved) {
                    onMoved();
                }
            },
            Qt::QueuedConnection);
    };
    connect(panel_.get(), &QWindow::xChanged, this, moved);
    connect(panel_.get(), &QWindow::yChanged, this, moved);
    connect(panel_.get(), &InteractionOverlayPanel::translucentChanged, this,
            &AmbientDockPanelWindow::shapeToSurface);
    if (view) {
        view_ = view.release();
        view_->setParentItem(panel_->contentItem());
        view_->setParent(panel_.get());
        auto resized = [this] {
            if (onContentResized) {
                onContentResized();
            }
        };
        connect(view_, &QQuickItem::implicitHeightChanged, this, resized);
        connect(view_, &QQuickItem::implicitWidthChanged, this, resized);
        // The surface's every move and resize (its springs) cuts the window again.
        if (!surface.isEmpty()) {
            surface_ = view_->objectName() == surface ? view_.data()
                                                      : view_->findChild<QQuickItem*>(surface);
        }
        if (surface_) {
            for (auto signal :
                 {&QQuickItem::xChanged, &QQuickItem::yChanged, &QQuickItem::widthChanged,
                  &QQuickItem::heightChanged, &QQuickItem::scaleChanged}) {
                connect(surface_, signal, this, &AmbientDockPanelWindow::shapeToSurface);
            }
        }
    }
    // Hidden until the first render shows it, and then never a click target while hidden.
    panel_->setIgnoresMouse(true);
}

AmbientDockPanelWindow::~AmbientDockPanelWindow() {
    if (view_) {
        view_->setParentItem(nullptr);
        delete view_.data();
    }
}

bool AmbientDockPanelWindow::isShown() const {
    return shown_ && panel_->isVisible();
}

QRectF AmbientDockPanelWindow::frame() const {
    return QRectF(panel_->geometry());
}

void AmbientDockPanelWindow::setFrame(const QRectF& frame) {
    panel_->setGeometry(frame.toAlignedRect());
    shapeToSurface();
}

void AmbientDockPanelWindow::setShown(bool shown) {
    shown_ = shown;
    const bool composited = windows_ && windows_->composited();
    if (shown) {
        panel_->setOpacity(1);
        panel_->setIgnoresMouse(ignoresMouse_);
        if (!panel_->isVisible()) {
            panel_->show();
        }
        shapeToSurface();
        return;
    }
    // Transparent but in place with a compositing manager, unmapped without one; never in the
    // way of a click.
    panel_->setIgnoresMouse(true);
    if (composited && panel_->isVisible()) {
        panel_->setOpacity(0);
    } else {
        panel_->hide();
    }
}

void AmbientDockPanelWindow::setIgnoresMouse(bool ignores) {
    ignoresMouse_ = ignores;
    if (shown_) {
        panel_->setIgnoresMouse(ignores);
    }
}

void AmbientDockPanelWindow::orderFront() {
    if (panel_->isVisible()) {
        panel_->raise();
    }
}

void AmbientDockPanelWindow::orderOut() {
    shown_ = false;
    panel_->hide();
}

bool AmbientDockPanelWindow::isOnActiveDesktop() const {
    return !windows_ || !panel_->handle() ||
           windows_->onCurrentDesktop(std::uint32_t(panel_->winId()));
}

QSizeF AmbientDockPanelWindow::fittingSize(bool layoutFirst) {
    if (!view_) {
        return {};
    }
    if (layoutFirst) {
        polishAll(view_);
    }
    return {view_->implicitWidth(), view_->implicitHeight()};
}

QRectF AmbientDockPanelWindow::contentFrame() const {
    return view_ ? QRectF(view_->position(), view_->size()) : QRectF();
}

void AmbientDockPanelWindow::setContentFrame(const QRectF& frame) {
    if (!view_) {
        return;
    }
    view_->setPosition(frame.topLeft());
    view_->setSize(frame.size());
    shapeToSurface();
}

void AmbientDockPanelWindow::setContentHidden(bool hidden) {
    if (view_) {
        view_->setVisible(!hidden);
    }
}

bool AmbientDockPanelWindow::isContentHidden() const {
    return !view_ || !view_->isVisible();
}

void AmbientDockPanelWindow::shapeToSurface() {
    if (!surface_) {
        return;
    }
    const QRectF area =
        surface_->mapRectToScene(QRectF(0, 0, surface_->width(), surface_->height()));
    panel_->shapeTo(area, surfaceRadius_ * surface_->scale());
}

} // namespace torvane::overlays

#include "moc_AmbientDockPanelWindow.cpp" // NOLINT(bugprone-suspicious-include)
