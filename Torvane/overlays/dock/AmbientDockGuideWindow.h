#pragma once
// One screen's corner guides on the desktop: an overlay panel as large as the screen (its
// panels and docks included) holding the guide view, never a click target and never the
// focus, on every desktop, at the guides' level above the other overlays. With a compositing
// manager it is translucent; without one it is cut to the outlines the view draws.
//
// GUI thread only.

#include "Torvane/overlays/dock/AmbientDockCorners.h"

#include <QObject>
#include <QPointer>
#include <memory>

class QQuickItem;

namespace torvane::platform::windows {
class OverlayWindows;
}

namespace torvane::overlays {

class AmbientDockGuideLayers;
class InteractionOverlayPanel;

class AmbientDockGuideWindow final : public QObject, public AmbientDockGuidePanel {
    Q_OBJECT

public:
    static constexpr const char* title = "Torvane dock guides";

    // `view` is the guide view (none: an empty window, in tests without views).
    AmbientDockGuideWindow(std::unique_ptr<QQuickItem> view, const QRectF& screenFrame,
                           platform::windows::OverlayWindows* windows = nullptr);
    ~AmbientDockGuideWindow() override;

    void orderFront() override;
    void orderOut() override;
    bool isShown() const override;

    InteractionOverlayPanel& panel() const { return *panel_; }
    QQuickItem* view() const { return view_; }

private slots:
    // Follows the compositing manager and the outlines: translucent, or cut to the outlines.
    void reshape();

private:
    void applyShape();

    platform::windows::OverlayWindows* windows_ = nullptr;
    std::unique_ptr<InteractionOverlayPanel> panel_;
    QPointer<QQuickItem> view_;
    QPointer<AmbientDockGuideLayers> layers_;
    QRectF screenFrame_;
    bool shapeStale_ = false;
};

} // namespace torvane::overlays
