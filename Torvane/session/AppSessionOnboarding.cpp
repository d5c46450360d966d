// The last steps of first-run setup: the legal acceptance, handing the session to the host with
// the proactive setting the walkthrough allows, completing onboarding and replaying it.

#include "Torvane/capture/RecordingModel.h"
#include "Torvane/onboarding/walkthrough/FirstSuggestionOnboardingModel.h"
#include "Torvane/permissions/PermissionsModel.h"
#include "Torvane/runtime/RuntimeCalls.h"
#include "Torvane/session/AppSession.h"
#include "Torvane/session/SessionLog.h"
#include "Torvane/session/SessionSupport.h"
#include "Torvane/session/router/NativePlatformRouter.h"
#include "platform/loginitem/LoginItem.h"

#include <QPointer>
#include <algorithm>
#include <boost/json.hpp>

namespace torvane::session {

using namespace std::chrono_literals;

namespace {

// Every user's entry as stored; empty when the key is absent or holds no JSON object.
boost::json::object storedAcceptances(const identity::UserDefaults& defaults, const char* key) {
    const auto text = defaults.string(key);
    if (!text) {
        return {};
    }
    boost::system::error_code error;
    auto value = boost::json::parse(*text, error);
    if (error || !value.is_object()) {
        return {};
    }
    return std::move(value.as_object());
}

// An entry counts only when it holds nothing but texts and names both current versions.
bool isCurrent(const boost::json::value& entry) {
    const auto* object = entry.if_object();
    if (!object) {
        return false;
    }
    for (const auto& member : *object) {
        if (!member.value().is_string()) {
            return false;
        }
    }
    const auto* terms = object->if_contains("termsVersion");
    const auto* privacy = object->if_contains("privacyVersion");
    return terms && terms->get_string() == AppSession::termsVersion && privacy &&
           privacy->get_string() == AppSession::privacyVersion;
}

} // namespace

// ---- legal acceptance ----------------------------------------------------------------------

bool AppSession::hasAcceptedLegal() const {
    if (!activeUserID_) {
        return false;
    }
    const auto all = storedAcceptances(defaults_, legalAcceptancesKey);
    const auto* entry = all.if_contains(*activeUserID_);
    return entry && isCurrent(*entry);
}

bool AppSession::anyoneAcceptedLegal() const {
    const auto all = storedAcceptances(defaults_, legalAcceptancesKey);
    return std::any_of(all.begin(), all.end(),
                       [](const auto& member) { return isCurrent(member.value()); });
}

bool AppSession::acceptLegal() {
    if (phase_ != AppPhase::ready || !activeUserID_) {
        return false;
    }
    changingLegal([&] {
        auto all = storedAcceptances(defaults_, legalAcceptancesKey);
        // The user's whole entry is replaced; other users' entries stay as they are.
        all[*activeUserID_] = boost::json::object{
            {"termsVersion", termsVersion},
            {"privacyVersion", privacyVersion},
            {"acceptedAt", identity::isoSeconds(deps_.clock->now())},
        };
        defaults_.set(legalAcceptancesKey, boost::json::serialize(all));
    });
    return true;
}

// ---- the end of setup ----------------------------------------------------------------------

identity::AppTask<void> AppSession::syncSuggestionOnboarding() {
    // A failure is dropped: the link has reported it, and the next hand-over sends it again.
    auto sent = attempt(runtime::RuntimeCalls::suggestionsSetOnboarding(
        *runtime_, contracts::SuggestionOnboardingParameters{usesOnboardingSuggestions()}));
    co_await sent;
}

bool AppSession::recorderIsRecording() const {
    const auto& snapshot = recording_->snapshot();
    return snapshot && snapshot->state == runtime::RecorderState::recording;
}

identity::AppTask<void> AppSession::startOnboardingRecording() {
    if (hasCompletedOnboarding_ || phase_ != AppPhase::ready || recording_->isLoading() ||
        recorderIsRecording()) {
        co_return;
    }
    auto check = onboardingAnalytics_->check("recording_start");
    // Nobody is observed who has not accepted the current terms on this machine, nor without
    // both capture permissions.
    if (!hasAcceptedLegal()) {
        qCInfo(lcSession, "[session] onboarding recording blocked: legal_not_accepted");
        check("blocked", identity::Properties{{"reason", "legal_not_accepted"}});
        co_return;
    }
    permissions_->refresh();
    if (!permissions_->allGranted()) {
        qCInfo(lcSession, "[session] onboarding recording blocked: permissions_missing");
        check("blocked", identity::Properties{{"reason", "permissions_missing"}});
        co_return;
    }
    // The host's capture commands are served from now on.
    platform_->captureEnabled = true;
    QPointer<AppSession> self(this);
    auto started = recording_->start();
    co_await started;
    if (self) {
        const bool recording = recorderIsRecording();
        qCInfo(lcSession, "[session] onboarding recording %s", recording ? "succeeded" : "failed");
        check(recording ? "succeeded" : "failed", {});
    }
}

identity::AppTask<void> AppSession::finishSetup() {
    if (hasCompletedOnboarding_) {
        co_return;
    }
    QPointer<AppSession> self(this);
    if (!recorderIsRecording()) {
        auto started = startOnboardingRecording();
        co_await started;
        if (!self) {
            co_return;
        }
    }
    // Read again after the await: events may have changed the phase or the recorder meanwhile.
    if (phase_ == AppPhase::ready && recorderIsRecording()) {
        auto handed = setSession(!usesOnboardingSuggestions());
        co_await handed;
    }
}

identity::AppTask<void>
AppSession::completeOnboarding(std::function<identity::AppTask<void>()> leaving) {
    if (hasCompletedOnboarding_) {
        co_return;
    }
    QPointer<AppSession> self(this);
    onboardingAnalytics_->action("finish_requested");
    auto finished = finishSetup();
    co_await finished;
    if (!self || phase_ != AppPhase::ready || !recorderIsRecording()) {
        // Onboarding stays incomplete: nothing is stored and the setup stays on screen.
        co_return;
    }
    auto left = leaving();
    co_await left;
    if (!self) {
        co_return;
    }
    defaults_.set("hasCompletedOnboarding", true);
    setHasCompletedOnboarding(true);
    setIsReplayingSetup(false);
    onboardingAnalytics_->complete();
    if (deps_.packaged && deps_.loginItem) {
        try {
            deps_.loginItem->registerApp();
        } catch (const std::exception& e) {
            // Opening at login is a convenience: setup is complete all the same.
            qCInfo(lcSession, "[session] couldn't open the app at login: %s", e.what());
        }
    }
    auto settled = sleep(300ms);
    co_await settled;
    if (!self) {
        co_return;
    }
    // The first-suggestion walkthrough takes over; the Home opens when it does not run.
    walkthrough_->startAfterSetup();
    if (!walkthrough_->isPresented()) {
        openHome();
    }
    openPendingSharedChat();
}

identity::AppTask<void> AppSession::replaySetup() {
    QPointer<AppSession> self(this);
    // The walkthrough is armed again (a running one ends): it drives the suggestions of the new
    // first run.
    walkthrough_->rearm();
    setFirstSuggestionCheckpoint(0);
    // The walkthrough may run again: its suggestions are held back for it.
    holdSuggestions();
    setIsReplayingSetup(true);
    // The stored flag stays: a relaunch in the middle of a replay starts as completed.
    setHasCompletedOnboarding(false);
    firstRunSince_ = identity::isoMilliseconds(deps_.clock->now());
    // The new first run starts from the Home.
    openHome();
    auto synced = syncSuggestionOnboarding();
    co_await synced;
    if (!self) {
        co_return;
    }
    // The rest of the replay has happened; a first run that could not start is told to the
    // developer who asked for it.
    auto replayed = attempt(runtime::RuntimeCalls::suggestionsReplayFirstRun(*runtime_));
    const auto outcome = co_await replayed;
    if (!self) {
        co_return;
    }
    std::optional<std::string> failure;
    if (outcome.error) {
        try {
            std::rethrow_exception(outcome.error);
        } catch (const std::exception& e) {
            failure = std::string("Couldn\u2019t replay the first run: ") + e.what();
        } catch (...) {
            failure = "Couldn\u2019t replay the first run.";
        }
    }
    if (failure != replaySetupError_) {
        replaySetupError_ = std::move(failure);
        emit replaySetupErrorChanged();
    }
}

} // namespace torvane::session
