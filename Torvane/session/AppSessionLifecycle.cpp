// The host's unexpected exit, network reports, the quit sequence and the one place that forgets
// the signed-in user's state.

#include "Torvane/capture/RecordingModel.h"
#include "Torvane/capture/RoruzModel.h"
#include "Torvane/chat/ChatModel.h"
#include "Torvane/home/data/HomeModel.h"
#include "Torvane/home/folders/HomeOrganization.h"
#include "Torvane/insitu/ambient/InSituAmbient.h"
#include "Torvane/insitu/follow/InSituFollower.h"
#include "Torvane/insitu/handoff/InSituHandOffWatcher.h"
#include "Torvane/insitu/mark/InSituMarker.h"
#include "Torvane/insitu/overlay/InSituOverlay.h"
#include "Torvane/meetings/MeetingRecorder.h"
#include "Torvane/meetings/MeetingsModel.h"
#include "Torvane/overlays/pointer/CursorInteractionModel.h"
#include "Torvane/permissions/PrivacyModel.h"
#include "Torvane/runs/BrowserModel.h"
#include "Torvane/runs/ExecutionsModel.h"
#include "Torvane/runtime/RuntimeCalls.h"
#include "Torvane/session/AppSession.h"
#include "Torvane/session/WindowCoordinator.h"
#include "Torvane/session/router/NativePlatformRouter.h"
#include "Torvane/settings/PhoneSettingsModel.h"
#include "Torvane/settings/sections/SyncedFoldersModel.h"
#include "Torvane/settings/sections/WorkspaceSettingsModel.h"
#include "Torvane/suggestions/JustInTimeModel.h"
#include "Torvane/suggestions/SuggestionsModel.h"

#include <QPointer>

namespace torvane::session {

void AppSession::runtimeDidExit(std::int32_t status) {
    // An exit before start has run, after a failed start or while quitting is nobody's news.
    if (!started_ || shuttingDown_) {
        return;
    }
    // The link has already failed the waiting requests and reported its own "runtime_exited".
    analytics_.capture("runtime_exited", identity::Properties{{"exitCode", status}});
    endOnboarding("runtime_exited");
    if (identity_) {
        identity_->stop(); // kept: a later start replaces it
    }
    // Every capture session of the host ends, and every window of the user closes.
    platform_->dispose();
    windows_->closeUserWindows();
    setActiveUserID(std::nullopt);
    resetUserState();
    setStartupError(std::string(runtime::RuntimeClientError::processExited(status).what()));
    setPhase(AppPhase::failed);
    // No automatic restart: "Try Again" runs start anew.
    started_ = false;
}

void AppSession::reportNetwork() {
    const auto& current = network_->current();
    if (!current) {
        return;
    }
    // Nothing is queued for later: a user who becomes active does not hear of earlier changes.
    if (!activeUserID_) {
        return;
    }
    [](runtime::RuntimeClient& runtime, runtime::NetworkStatus status) -> QCoro::Task<void> {
        try {
            auto sent = runtime::RuntimeCalls::networkChanged(runtime, status);
            co_await sent;
        } catch (...) {
            // Dropped: the link has reported the failed call, and the next change is sent anew.
        }
    }(*runtime_, *current);
}

QCoro::Task<void> AppSession::shutdown() {
    if (shuttingDown_) {
        co_return;
    }
    shuttingDown_ = true;
    QPointer<AppSession> self(this);
    auto total = analytics_.phase("shutdown", "total");
    // Analytics sends its held summaries and repeat counts with this event.
    analytics_.capture("app_quit");
    endOnboarding("app_quit");
    // Nothing of the marks stays over another app while the app quits.
    follower_->end();
    inSitu_->end();
    handOff_->uninstall();
    // A recording ends as a stop would, so that its last audio and the end mark reach the host
    // while it still runs; a host that takes longer than this keeps nobody from quitting.
    auto meetingEnded = meeting_->finishForShutdown(meetingShutdownLimit);
    co_await meetingEnded;
    if (!self) {
        co_return;
    }
    if (eventTask_) {
        // Events still in the stream are no longer applied; the loop ends at its next wake-up.
        eventTask_->stop.request_stop();
        endedLoops_.push_back(std::move(*eventTask_));
        eventTask_.reset();
    }
    if (identity_) {
        identity_->stop();
    }
    endCaptureSessions();
    try {
        auto cleared = runtime::RuntimeCalls::sessionClear(
            *runtime_, runtime::RuntimeCalls::SessionClearReason::shutdown);
        co_await cleared;
    } catch (...) {
        // A host that is gone, refuses or does not answer in time is stopped all the same.
    }
    if (!self || ending_) {
        co_return;
    }
    auto stopped = runtime_->stop();
    co_await stopped;
    if (!self || ending_) {
        co_return;
    }
    windows_->closeUserWindows();
    resetUserState();
    started_ = false;
    total("succeeded");
}

void AppSession::endCaptureSessions() {
    platform_->dispose();
    platform_->captureEnabled = false;
}

void AppSession::resetUserState() {
    // Nothing of another app's selection is offered or heard for a user who is gone.
    handOff_->uninstall();
    analytics_.resetVersion();
    setPairingCode("");
    setPairingError(std::nullopt);
    setPairingBusy(false);
    setDevicePairing(std::nullopt);
    // A pairing status still on its way is about a code that is gone.
    ++pairingGeneration_;
    setRecoveryEntry("");
    setRecoveryCode(std::nullopt);
    setRecoveryCodeSet(std::nullopt);
    setRecoveryBusy(false);
    setRecoveryError(std::nullopt);
    setFirstSuggestionCheckpoint(0);
    setTimeBackIdeas({});
    // Replies of research requests made for the previous user are dropped by this number.
    ++researchGeneration_;
    setRequestedResearch(std::nullopt);
    setResearchBusy(false);
    setResearchError(std::nullopt);
    setResearchConsent(identity::ResearchConsent{});
    setRuntimeConnected(false);
    setRuntimeConnectionError(std::nullopt);
    setRuntimeConnectionStatus(std::nullopt);
    analytics_.setConsent(researchConsent_);
    platform_->captureEnabled = hasCompletedOnboarding_;
    windows_->closeUserWindows();
    browser_->reset();
    executions_->reset();
    recording_->reset();
    roruz_->reset();
    chats_->reset();
    folders_->reset();
    suggestions_->reset();
    // An open Ask ends and the drawn marks go with every panel over the marked window: the
    // marker forgets them, which stops its passes, the follower and the overlay and resets the
    // model; the Ask ends its own part (the glow, the Escape listener); the settings, a run
    // under way and the diagnostics stay.
    ambient_->clear();
    justInTime_->setAsked(false);
    marker_->forget();
    inSitu_->letKeptWindowsGo();
    justInTime_->reset();
    meeting_->reset();
    meetings_->reset();
    home_->reset();
    cursor_->reset();
    privacy_->reset();
    workspace_->reset();
    syncedFolders_->reset();
    phone_->reset();
}

} // namespace torvane::session
