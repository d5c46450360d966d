#pragma once
// The session's overlays over other apps: the overlay host (the pointer's icon and card, and the
// shortcut monitor as it comes) exists only while the session is ready and the user has finished
// setup, and goes at once on sign-out, on a runtime failure or when setup starts again. The host
// is built over the session's pointer model, the Home and the session's dismissal map; the shell
// gives the pointer card its panel.
//
// GUI thread only.

#include "Torvane/overlays/dock/AmbientDockOverlay.h"
#include "Torvane/overlays/pointer/CursorInteractionMonitor.h"
#include "Torvane/overlays/pointer/InteractionOverlayHost.h"
#include "Torvane/session/AppPhase.h"

#include <QObject>
#include <functional>
#include <memory>

namespace torvane::onboarding::walkthrough {
class FirstSuggestionOnboardingModel;
}

namespace torvane::session {

class AppSession;

class SessionOverlays : public QObject {
    Q_OBJECT

public:
    // The pointer card with its panel, made each time the host is.
    using MakeCard = std::function<std::unique_ptr<overlays::CursorAugmentationOverlay>()>;

    // The dock on screen over the session's dock model, made each time the host is.
    using MakeDock =
        std::function<std::unique_ptr<overlays::AmbientDockOverlay>(overlays::AmbientDockModel&)>;

    // The walkthrough's spotlight over the session's walkthrough, made each time the host is.
    using MakeSpotlight = std::function<std::unique_ptr<QObject>(
        onboarding::walkthrough::FirstSuggestionOnboardingModel&)>;

    SessionOverlays(AppSession& session, overlays::PointerDevice& pointer, MakeCard makeCard,
                    QObject* parent = nullptr, MakeDock makeDock = {},
                    MakeSpotlight makeSpotlight = {});
    ~SessionOverlays() override;

    // The host while it is shown, else none.
    overlays::InteractionOverlayHost* host() const { return host_.get(); }
    // The global shortcuts while the host is shown, else none.
    overlays::CursorInteractionMonitorHost* monitor() const { return monitor_.get(); }
    // The dock's shortcut entry points, which the dock fills; until then its gestures do nothing.
    overlays::DockShortcuts& dockShortcuts() { return dockShortcuts_; }

    static bool shows(AppPhase phase, bool hasCompletedOnboarding) {
        return phase == AppPhase::ready && hasCompletedOnboarding;
    }

signals:
    void hostChanged();

private:
    void follow();

    AppSession& session_;
    overlays::PointerDevice& pointer_;
    MakeCard makeCard_;
    MakeDock makeDock_;
    MakeSpotlight makeSpotlight_;
    std::unique_ptr<overlays::InteractionOverlayHost> host_;
    overlays::DockShortcuts dockShortcuts_;
    // Goes before the host it follows.
    std::unique_ptr<overlays::CursorInteractionMonitorHost> monitor_;
};

} // namespace torvane::session
