#include "Torvane/session/SessionOverlays.h"

#include "Torvane/home/data/HomeModel.h"
#include "Torvane/onboarding/walkthrough/FirstSuggestionOnboardingModel.h"
#include "Torvane/overlays/dock/AmbientDockModel.h"
#include "Torvane/session/AppSession.h"

#include <QPointer>

namespace torvane::session {

SessionOverlays::SessionOverlays(AppSession& session, overlays::PointerDevice& pointer,
                                 MakeCard makeCard, QObject* parent, MakeDock makeDock,
                                 MakeSpotlight makeSpotlight)
    : QObject(parent)
    , session_(session)
    , pointer_(pointer)
    , makeCard_(std::move(makeCard))
    , makeDock_(std::move(makeDock))
    , makeSpotlight_(std::move(makeSpotlight)) {
    connect(&session_, &AppSession::phaseChanged, this, &SessionOverlays::follow);
    connect(&session_, &AppSession::hasCompletedOnboardingChanged, this, &SessionOverlays::follow);
    follow();
}

SessionOverlays::~SessionOverlays() = default;

void SessionOverlays::follow() {
    const bool wanted = shows(session_.phase(), session_.hasCompletedOnboarding());
    if (wanted == (host_ != nullptr)) {
        return;
    }
    if (!wanted) {
        monitor_.reset(); // gives the listener and the right button back
        host_.reset();
        emit hostChanged();
        return;
    }
    // The pointer card shares the dock's dismissal map, age cutoff and label size; a chat opens
    // in the Home through the dock, a result through the session's window coordinator.
    QPointer<AppSession> session(&session_);
    QPointer<overlays::AmbientDockModel> dockModel(session_.dock());
    overlays::InteractionOverlayHost::Dock dock;
    dock.dismissals = session_.dismissals();
    dock.ageCutoff = [dockModel]() -> std::optional<home::Instant> {
        return dockModel ? std::optional(dockModel->ageCutoff()) : std::nullopt;
    };
    dock.openChat = [session, dockModel](const home::HomeItem& item) {
        if (dockModel) {
            dockModel->openChat(item);
        } else if (session) {
            session->home()->navigate(item);
            session->openHome();
        }
    };
    dock.openResult = [session](const contracts::Execution& run) {
        if (session) {
            session->openExecutionResult(run);
        }
    };
    dock.refreshItems = [dockModel] {
        if (dockModel) {
            dockModel->refreshItems();
        }
    };
    dock.hideActivity = [dockModel](const std::string& itemID, const std::string& version) {
        if (dockModel) {
            dockModel->hideActivity(itemID, version);
        }
    };
    dock.setLabelFontSize = [dockModel](double size) {
        if (dockModel) {
            dockModel->setLabelFontSize(size);
        }
    };
    // The double taps and Escape act on the dock.
    dockShortcuts_.toggle = [dockModel] {
        if (dockModel) {
            dockModel->toggle(contracts::DockToggleTrigger::modifierDoubleTap);
        }
    };
    dockShortcuts_.ask = [dockModel] {
        if (dockModel) {
            dockModel->ask(QStringLiteral("shortcut"), true);
        }
    };
    dockShortcuts_.dismissOpenItem = [dockModel] {
        if (dockModel) {
            dockModel->dismissOpenItem(contracts::OverlayDismissMethod::escape);
        }
    };
    // The dock shows while the host does, over the session's one dock model.
    if (makeDock_ && session_.dock()) {
        dock.makeOverlay = [this] { return makeDock_(*session_.dock()); };
    }
    // The pointer's item going ends the walkthrough's suggestion step, when it waits there.
    QPointer<onboarding::walkthrough::FirstSuggestionOnboardingModel> tour(
        session_.firstSuggestionOnboarding());
    overlays::InteractionOverlayHost::Walkthrough walkthrough;
    walkthrough.suggestionResolved = [tour] {
        if (tour) {
            tour->suggestionResolved();
        }
    };
    // The walkthrough shows on screen while the host does, over the session's one walkthrough.
    if (makeSpotlight_ && tour) {
        walkthrough.makeSpotlight = [this, tour]() -> std::unique_ptr<QObject> {
            return tour ? makeSpotlight_(*tour) : nullptr;
        };
    }
    host_ = std::make_unique<overlays::InteractionOverlayHost>(
        *session_.cursor(), std::move(dock), std::move(walkthrough), pointer_, makeCard_());
    // The shortcuts act with the accessibility trust, and the right click is caught only while
    // the icon waits at the pointer with no card open, as the host derives them.
    monitor_ = std::make_unique<overlays::CursorInteractionMonitorHost>(*session_.cursor(),
                                                                        dockShortcuts_);
    auto updateMonitor = [this] {
        if (host_ && monitor_) {
            monitor_->update(host_->monitorEnabled(), host_->armsRightClick());
        }
    };
    connect(host_.get(), &overlays::InteractionOverlayHost::monitorEnabledChanged, this,
            updateMonitor);
    connect(host_.get(), &overlays::InteractionOverlayHost::armsRightClickChanged, this,
            updateMonitor);
    updateMonitor();
    emit hostChanged();
}

} // namespace torvane::session

#include "moc_SessionOverlays.cpp" // NOLINT(bugprone-suspicious-include)
