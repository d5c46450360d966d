#pragma once
// The walkthrough on screen: while a moment shows, a dimming backdrop over every screen (drawn
// only where a compositing manager blends it; without one the other screens show their
// "different monitor" notice alone), the windows that hold the moment's targets lifted above the
// dimming, a spotlight window over the walkthrough's screen with the callouts (or, while the
// pointer's card is open, one around the card that follows its moves), the tutorial bar, and the
// click guard that lets presses reach only what the moment asks for.
//
// Levels: backdrops < lifted windows < lifted pointer windows = spotlight windows = the hop's dot
// < tutorial bar. An overlay panel is lifted through its `walkthroughLevel`; another of our
// windows (the Home) joins the panels' order as a stacked window and is kept above other apps'
// windows while lifted. Each gets its level and state back when it is no longer lifted, and all
// of them at the end.
//
// The spotlight window takes presses only over the callouts' Next buttons (its input region);
// the rest of it lets them through. The click guard holds every press back while a moment shows
// and the accessibility trust holds; the GUI thread decides where it may go, from the stacking
// order of our windows and the moment's click targets. A press is judged by its place and button
// alone, and nothing of it is kept or logged. The guard is let go on every way out.
//
// Changes of the model, of the screens and of the desktop give one update pass per turn of the
// event loop; a mark that moved gives one refresh. A refresh sets a frame, a level or an input
// region only when it differs, and the views' state only on a real change.
//
// GUI thread only.

#include "Torvane/onboarding/walkthrough/FirstSuggestionSpotlightState.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWindow;

namespace torvane::overlays {
class InteractionOverlayPanel;
}
namespace torvane::platform::input {
class PointerPressGuard;
struct PointerPress;
struct PointerPressRules;
} // namespace torvane::platform::input
namespace torvane::platform::windows {
class DisplayScreens;
class OverlayWindows;
} // namespace torvane::platform::windows

namespace torvane::onboarding::walkthrough {

class FirstSuggestionOnboardingModel;

class FirstSuggestionSpotlightPanel : public QObject {
    Q_OBJECT

public:
    struct Dependencies {
        // Makes a view of the module (the file's name, without ".qml") with its initial
        // properties; none makes no windows.
        std::function<std::unique_ptr<QQuickItem>(const QString& name, const QVariantMap& props)>
            makeView;
        platform::windows::DisplayScreens* screens = nullptr;
        platform::windows::OverlayWindows* windows = nullptr;
        // The click guard; none guards nothing.
        platform::input::PointerPressGuard* guard = nullptr;
        // The accessibility trust, asked at every pass; none is no trust.
        std::function<bool()> trusted;
        // The pointer's global place; QCursor::pos() when none.
        std::function<QPointF()> pointer;
    };

    FirstSuggestionSpotlightPanel(FirstSuggestionOnboardingModel& onboarding, Dependencies deps,
                                  QObject* parent = nullptr);
    ~FirstSuggestionSpotlightPanel() override;

    FirstSuggestionSpotlightState& state() { return *state_; }

    // Queues one update pass (several in one turn give one).
    void update();
    // Takes the spotlight off the screen and lets the guard go.
    void hide();

    // ---- for the tests and the benchmark ----
    int passes() const { return passes_; }
    int refreshes() const { return refreshes_; }
    // The spotlight windows over the screen and around the pointer's card: each exists only
    // while it is in use.
    overlays::InteractionOverlayPanel* screenWindow() const;
    overlays::InteractionOverlayPanel* attachedWindow() const;
    // The tutorial bar: none until the first moment shows, then kept.
    overlays::InteractionOverlayPanel* controlsWindow() const;
    // The backdrop of each screen, in the screens' order; none while hidden.
    std::vector<overlays::InteractionOverlayPanel*> backdropWindows() const;
    // The window in use, none while hidden.
    overlays::InteractionOverlayPanel* spotlightWindow() const;
    std::vector<QRectF> clickableRects() const { return clickable_; }
    // The windows lifted now.
    std::vector<QWindow*> raisedWindows() const;
    bool guards() const { return guarding_; }
    // The guard's decision for a press, as the guard asks it.
    bool lands(const platform::input::PointerPress& press) const;
    // What that decision is made of now, as the guard is given it; none with no moment.
    std::shared_ptr<const platform::input::PointerPressRules> pressRules() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void backdropNoticeChanged();
    // Something the press rules are worked out from changed: the guard asks the GUI thread
    // until they are worked out again, a turn later.
    void pressRulesChanged();

private:
    struct Window;
    struct Raised {
        QPointer<QWindow> window;
        // An overlay panel's level before it was lifted; for another window, its stacked token and
        // whether it was kept above before.
        int level = 0;
        int token = 0;
        bool wasAbove = false;
    };

    void pass();
    void refresh();
    void queueRefresh();
    void showBackdrops(std::size_t walkthroughScreen);
    void restoreWindows(const std::vector<QWindow*>& except);
    void raise(QWindow& window, int level);
    void guardPresses();
    void releaseGuard();
    void publishPressRules();
    void followWindowRules(QWindow* window);
    void setInputRegion(overlays::InteractionOverlayPanel& panel, const std::vector<QRectF>& rects);
    // The spotlight window over the screen or around the card, made when first in use.
    Window* spotlightPanel(bool attached);
    std::unique_ptr<Window> makeWindow(const QString& view, const QVariantMap& props,
                                       const QString& title, int level);
    std::vector<FirstSuggestionSpotlightRules::Screen> screens() const;

    FirstSuggestionOnboardingModel& onboarding_;
    Dependencies deps_;
    std::unique_ptr<FirstSuggestionSpotlightState> state_;
    std::unique_ptr<Window> screenPanel_;
    std::unique_ptr<Window> attachedPanel_;
    std::unique_ptr<Window> controlsPanel_;
    std::vector<std::unique_ptr<Window>> backdrops_;
    Window* panel_ = nullptr;
    QPointer<QWindow> attachedTo_;
    std::vector<QMetaObject::Connection> followCard_;
    std::vector<Raised> raised_;
    std::vector<QRectF> clickable_;
    std::optional<std::vector<QRect>> inputRegion_;
    QPointer<QWindow> inputRegionOf_;
    std::optional<std::size_t> walkthroughScreen_;
    std::optional<Phase> framedPhase_;
    std::optional<QRectF> framedScreen_;
    std::optional<Phase> broughtWindowPhase_;
    bool broughtWindow_ = false;
    bool passQueued_ = false;
    bool refreshQueued_ = false;
    bool refreshing_ = false;
    bool shown_ = false;
    bool guarding_ = false;
    bool refusedSaid_ = false;
    bool pressRulesQueued_ = false;
    int desktopWatch_ = 0;
    int passes_ = 0;
    int refreshes_ = 0;
    std::vector<QMetaObject::Connection> observers_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace torvane::onboarding::walkthrough
