#include "Torvane/session/SessionOverlays.h"

#include "Torvane/home/data/HomeModel.h"
#include "Torvane/session/AppSession.h"

#include <QPointer>

namespace torvane::session {

SessionOverlays::SessionOverlays(AppSession& session, overlays::PointerDevice& pointer,
                                 MakeCard makeCard, QObject* parent)
    : QObject(parent)
    , session_(session)
    , pointer_(pointer)
    , makeCard_(std::move(makeCard)) {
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
    // Until the dock exists, its part is the Home's: a chat opens in the Home window, a result
    // through the session's window coordinator; there are no dock rows to refresh.
    QPointer<AppSession> session(&session_);
    overlays::InteractionOverlayHost::Dock dock;
    dock.dismissals = session_.dismissals();
    dock.openChat = [session](const home::HomeItem& item) {
        if (session) {
            session->home()->navigate(item);
            session->requestHome();
        }
    };
    dock.openResult = [session](const contracts::Execution& run) {
        if (session) {
            session->openExecutionResult(run);
        }
    };
    host_ = std::make_unique<overlays::InteractionOverlayHost>(
        *session_.cursor(), std::move(dock), overlays::InteractionOverlayHost::Walkthrough{},
        pointer_, makeCard_());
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
