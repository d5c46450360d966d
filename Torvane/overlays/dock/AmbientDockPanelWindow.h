#pragma once
// One of the dock's windows on the desktop: an overlay panel holding one view, the rail's or the
// card's. A hidden window is transparent while a compositing manager draws the screen and
// unmapped while none does (a transparent window would show as black there); hidden, it lets
// every click through either way. Without a compositing manager the window is cut to the
// rounded surface of its view (the view's item of the given name, with the given radius), so
// nothing shows past its corners.
//
// GUI thread only.

#include "Torvane/overlays/dock/AmbientDockPanel.h"

#include <QObject>
#include <QPointer>
#include <memory>

class QQuickItem;

namespace torvane::platform::windows {
class OverlayWindows;
}

namespace torvane::overlays {

class InteractionOverlayPanel;

class AmbientDockPanelWindow final : public QObject, public AmbientDockWindow {
    Q_OBJECT

public:
    // `view` goes into the window's content; `takesKeys` as for the overlay panel.
    // `surface` names the view's item the window is cut to; none cuts nothing.
    AmbientDockPanelWindow(std::unique_ptr<QQuickItem> view, const QString& title, bool takesKeys,
                           platform::windows::OverlayWindows* windows = nullptr,
                           const QString& surface = {}, double surfaceRadius = 0);
    ~AmbientDockPanelWindow() override;

    bool isShown() const override;
    QRectF frame() const override;
    void setFrame(const QRectF& frame) override;
    void setShown(bool shown) override;
    void setIgnoresMouse(bool ignores) override;
    void orderFront() override;
    void orderOut() override;
    bool isOnActiveDesktop() const override;
    QSizeF fittingSize(bool layoutFirst) override;
    QRectF contentFrame() const override;
    void setContentFrame(const QRectF& frame) override;
    void setContentHidden(bool hidden) override;
    bool isContentHidden() const override;

    InteractionOverlayPanel& panel() const { return *panel_; }
    QQuickItem* view() const { return view_; }

private slots:
    // Cuts the window to the view's surface while no compositing manager draws the screen.
    void shapeToSurface();

private:
    platform::windows::OverlayWindows* windows_ = nullptr;
    std::unique_ptr<InteractionOverlayPanel> panel_;
    QPointer<QQuickItem> view_;
    QPointer<QQuickItem> surface_;
    double surfaceRadius_ = 0;
    bool shown_ = false;
    bool ignoresMouse_ = false;
    bool moveQueued_ = false;
};

} // namespace torvane::overlays
