#include "Torvane/overlays/dock/AmbientDockGuideWindow.h"

#include "Torvane/overlays/cards/InteractionOverlayPanel.h"
#include "Torvane/overlays/dock/AmbientDockGuideLayers.h"
#include "platform/desktop/DesktopBackends.h"
#include "platform/windows/OverlayWindows.h"

#include <QQuickItem>

namespace torvane::overlays {

AmbientDockGuideWindow::AmbientDockGuideWindow(std::unique_ptr<QQuickItem> view,
                                               const QRectF& screenFrame,
                                               platform::windows::OverlayWindows* windows)
    : windows_(windows ? windows : platform::desktopBackends().overlayWindows)
    , screenFrame_(screenFrame) {
    InteractionOverlayPanel::Dependencies deps;
    deps.windows = windows_;
    panel_ = std::make_unique<InteractionOverlayPanel>(std::move(deps));
    panel_->setTitle(QString::fromLatin1(title));
    panel_->setTakesKeys(false);
    panel_->setIgnoresMouse(true);
    panel_->setLevel(InteractionOverlayPanel::dimmingLevel);
    panel_->setGeometry(screenFrame.toAlignedRect());
    connect(panel_.get(), &InteractionOverlayPanel::translucentChanged, this,
            &AmbientDockGuideWindow::reshape);
    if (view) {
        view_ = view.release();
        view_->setParentItem(panel_->contentItem());
        view_->setParent(panel_.get());
        view_->setProperty("translucent", windows_ && windows_->composited());
        layers_ = view_->findChild<AmbientDockGuideLayers*>();
        if (layers_) {
            connect(layers_, &AmbientDockGuideLayers::outlinesChanged, this,
                    &AmbientDockGuideWindow::reshape);
        }
    }
    reshape();
}

AmbientDockGuideWindow::~AmbientDockGuideWindow() {
    if (view_) {
        view_->setParentItem(nullptr);
        delete view_.data();
    }
}

void AmbientDockGuideWindow::orderFront() {
    // The screen may have moved since the window was made; the window manager may also have
    // nudged a window this large.
    if (panel_->geometry() != screenFrame_.toAlignedRect()) {
        panel_->setGeometry(screenFrame_.toAlignedRect());
    }
    if (!panel_->isVisible()) {
        if (shapeStale_) {
            applyShape();
        }
        panel_->show();
    }
    InteractionOverlayPanel::restack();
}

void AmbientDockGuideWindow::orderOut() {
    panel_->hide();
}

bool AmbientDockGuideWindow::isShown() const {
    return panel_->isVisible();
}

void AmbientDockGuideWindow::reshape() {
    // The shape is cut from a screen-sized image: a hidden window, as the guides are from the
    // session's start until the first drag of the rail, cuts it as it shows.
    if (!panel_->isVisible()) {
        shapeStale_ = true;
        return;
    }
    applyShape();
}

void AmbientDockGuideWindow::applyShape() {
    shapeStale_ = false;
    // Before the first showing the panel does not know yet; the desktop does.
    const bool translucent =
        panel_->isVisible() ? panel_->translucent() : (windows_ && windows_->composited());
    if (view_ && view_->property("translucent").toBool() != translucent) {
        view_->setProperty("translucent", translucent);
    }
    if (translucent || !layers_) {
        panel_->shapeToRegion(std::nullopt);
        return;
    }
    panel_->shapeToRegion(layers_->outlineRegion());
}

} // namespace torvane::overlays

#include "moc_AmbientDockGuideWindow.cpp" // NOLINT(bugprone-suspicious-include)
