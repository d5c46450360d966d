#pragma once
// The pretend document's window: an overlay panel of the document's size that floats over the
// user's apps, never takes the focus (X11 hands it the first click anyway), follows the user to
// every desktop and holds the document's view. Without a compositing manager it is cut to the
// document's rounded rectangle; with one its corners are blended and the window manager's shadow
// follows `setShadow`. Named as the document window is, so assistive programs find it.
// GUI thread only.

#include "Torvane/onboarding/showme/ShowMeDemo.h"
#include "Torvane/overlays/cards/InteractionOverlayPanel.h"

#include <QPointer>
#include <QQuickItem>
#include <memory>

namespace torvane::onboarding::showme {

class TourNotePanel final : public overlays::InteractionOverlayPanel, public ShowMePanel {
    Q_OBJECT

public:
    // The document's corner radius, which the panel is cut to without a compositor.
    static constexpr double cornerRadius = 12;

    TourNotePanel(std::unique_ptr<QQuickItem> view,
                  overlays::InteractionOverlayPanel::Dependencies deps);
    ~TourNotePanel() override;

    void place(QRect frame) override;
    QRect frame() const override { return geometry(); }
    void setShadow(bool shadow) override;
    bool shadow() const { return shadow_; }
    int level() const override { return InteractionOverlayPanel::level(); }
    QQuickItem* view() const { return view_; }

private:
    QPointer<QQuickItem> view_;
    bool shadow_ = true;
};

} // namespace torvane::onboarding::showme
