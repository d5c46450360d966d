#pragma once
// The window of the hand-off button: an overlay panel at the top of the app's overlays, on every
// desktop, that lets clicks through except over the button (the watcher switches that as the
// pointer comes and goes) and takes the keyboard only when the user clicks into the pill's field
// while it is expanded, or when a question typed over read-only text grows it. GUI thread only.

#include "Torvane/insitu/handoff/InSituHandOffWatcher.h"
#include "Torvane/overlays/cards/InteractionOverlayPanel.h"

class QQuickItem;

namespace torvane::insitu {

class InSituHandOffPanel final : public overlays::InteractionOverlayPanel,
                                 public InSituHandOffSurface {
    Q_OBJECT

public:
    explicit InSituHandOffPanel(platform::windows::OverlayWindows* windows = nullptr);
    ~InSituHandOffPanel() override;

    // The button's view, made to fill the panel and owned by it.
    void setView(QQuickItem* view);
    QQuickItem* view() const { return view_; }
    // Without a compositor the window cannot be see-through: it is cut to the button's pill as
    // `state` grows and folds it, and to the tooltip above it while that shows.
    void follow(InSituHandOffState& state);

    void show(QPointF origin, int level) override;
    void hide() override;
    bool ignoresMouse() const override { return InteractionOverlayPanel::ignoresMouse(); }
    void setIgnoresMouse(bool ignores) override {
        InteractionOverlayPanel::setIgnoresMouse(ignores);
    }
    void setTakesKeys(bool takes) override { InteractionOverlayPanel::setTakesKeys(takes); }
    bool holdsKeys() const override { return InteractionOverlayPanel::holdsKeys(); }
    void giveKeysBack() override { InteractionOverlayPanel::giveKeysBack(); }
    void takeKeys() override { InteractionOverlayPanel::takeKeys(); }
    bool isKey() const override { return isActive(); }

protected:
    void focusSelf() override;

private:
    // The tooltip bubble's corners.
    static constexpr double tooltipRadius = 6;
    void cut();

    QQuickItem* view_ = nullptr;
    QQuickItem* tooltip_ = nullptr;
    InSituHandOffState* state_ = nullptr;
    // Where the button's view lies in the window: off the origin while the window is kept from
    // reaching past its screen's edge.
    QPointF shift_;
};

} // namespace torvane::insitu
