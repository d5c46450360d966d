// Who is signed in: the identity service's callbacks, the phase each signed-in state leads to,
// and handing the session to the runtime host or withdrawing it.

#include "Torvane/core/AppConfiguration.h"
#include "Torvane/insitu/handoff/InSituHandOffWatcher.h"
#include "Torvane/meetings/MeetingRecorder.h"
#include "Torvane/onboarding/walkthrough/FirstSuggestionOnboardingModel.h"
#include "Torvane/permissions/PrivacyModel.h"
#include "Torvane/runs/BrowserModel.h"
#include "Torvane/runtime/RuntimeCalls.h"
#include "Torvane/session/AppSession.h"
#include "Torvane/session/AppSessionError.h"
#include "Torvane/session/SessionLog.h"
#include "Torvane/session/SessionSupport.h"
#include "Torvane/session/router/NativePlatformRouter.h"
#include "Torvane/suggestions/SuggestionsModel.h"

#include <QPointer>

namespace torvane::session {

namespace {

using identity::AppTask;
using identity::AuthenticatedSession;

// The callbacks hold the session weakly: once it is gone they do nothing.
AppTask<void>
sessionChanged(QPointer<AppSession> self, std::optional<AuthenticatedSession> session,
               AppTask<void> (AppSession::*apply)(std::optional<AuthenticatedSession>)) {
    if (!self) {
        co_return;
    }
    auto applied = ((*self).*apply)(std::move(session));
    co_await applied;
}

} // namespace

void AppSession::connectIdentity(identity::IdentityService& service) {
    QPointer<AppSession> self(this);
    service.onSessionChange = [self](std::optional<AuthenticatedSession> session) {
        return sessionChanged(self, std::move(session), &AppSession::applyIdentitySession);
    };
    service.onSigningOut = [self] {
        if (self) {
            self->endOnboarding("sign_out");
        }
    };
    service.claimAccess = [self](std::string token) -> AppTask<bool> {
        return [](QPointer<AppSession> self, std::string token) -> AppTask<bool> {
            if (!self) {
                co_return false;
            }
            auto reply = self->dataAPI("invites/claim", std::map<std::string, std::string>{},
                                       std::move(token));
            const std::string bytes = co_await reply;
            co_return contracts::decodeText<AccessClaim>(bytes).access;
        }(self, std::move(token));
    };
    service.endSignIn = [self](std::string token) -> AppTask<void> {
        return [](QPointer<AppSession> self, std::string token) -> AppTask<void> {
            if (!self) {
                co_return;
            }
            auto reply = self->dataAPI("auth/sign-out", std::map<std::string, std::string>{},
                                       std::move(token));
            co_await reply;
        }(self, std::move(token));
    };
}

bool AppSession::usesOnboardingSuggestions() const {
    // The walkthrough's own flags: it has been completed, or the user left it.
    return walkthrough_->usesOnboardingSuggestions();
}

bool AppSession::proactive() const {
    return hasCompletedOnboarding_ && !usesOnboardingSuggestions();
}

AppTask<void> AppSession::applyIdentitySession(std::optional<AuthenticatedSession> session) {
    QPointer<AppSession> self(this);
    if (session && signingOut_) {
        // The host never receives a new session before the old one is withdrawn.
        auto signingOut = signingOut_;
        auto ended = signingOut->wait();
        co_await ended;
        if (!self) {
            co_return;
        }
    }
    if (!session || !session->hasAccess) {
        auto withdrawn = withdrawSession(session ? AppPhase::needsInvite : AppPhase::signedOut);
        co_await withdrawn;
        co_return;
    }
    auto activated = activateSession(std::move(*session));
    co_await activated;
}

AppTask<void> AppSession::withdrawSession(AppPhase target) {
    QPointer<AppSession> self(this);
    // What was recorded for the user who goes stops recording and streaming now, and their
    // setup run ends (a sign-out has ended it already).
    if (activeUserID_) {
        platform_->dispose();
        endOnboarding("session_reset");
    }
    setActiveUserID(std::nullopt);
    // Replies meant for the previous user never reach anyone; backend calls still finish.
    runtime_->cancelPendingRequests();
    resetUserState();
    setPhase(target);
    auto sent = attempt(runtime::RuntimeCalls::sessionClear(
        *runtime_, runtime::RuntimeCalls::SessionClearReason::withdrawal));
    const auto cleared = co_await sent;
    if (self && !cleared.error) {
        // Every event the host wrote before this answer was the withdrawn user's.
        runtime_->sessionFence().answered();
    }
    // A session being destroyed ends its link first, which fails this call: nothing is
    // restarted then.
    if (!self || ending_ || !cleared.error) {
        co_return;
    }
    // A host that could not drop the session must not keep it: a new one takes its place.
    qCInfo(lcSession, "[session] restarting the runtime after a failed withdrawal: %s",
           runtime::describe(cleared.error).c_str());
    std::exception_ptr failure;
    try {
        auto stopped = runtime_->stop();
        co_await stopped;
        if (!self || ending_) {
            co_return;
        }
        const auto configuration = deps_.loadConfiguration();
        auto launched = launchHost(configuration);
        co_await launched;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || ending_ || !failure) {
        co_return;
    }
    // No host runs (or one of another protocol): the app cannot go on as if signed out. It
    // fails like a host that exited, and "Try Again" starts everything anew.
    if (identity_) {
        identity_->stop();
    }
    if (runtime_->processIdentifier()) {
        auto stopped = runtime_->stop();
        co_await stopped;
        if (!self || ending_) {
            co_return;
        }
    }
    setStartupError(runtime::describe(failure));
    setPhase(AppPhase::failed);
    started_ = false;
    std::rethrow_exception(failure);
}

AppTask<void> AppSession::activateSession(AuthenticatedSession session) {
    QPointer<AppSession> self(this);
    if (!device_) {
        throw AppSessionError::missingDevice();
    }
    if (activeUserID_ != session.userId) {
        // A new user: nothing of the previous one may show, the first activation included,
        // and nothing recorded for the previous one goes on.
        if (activeUserID_) {
            platform_->dispose();
            endOnboarding("session_reset");
        }
        runtime_->cancelPendingRequests();
        resetUserState();
    }
    auto outcome = analytics_.phase("start", "activate_session");
    contracts::RuntimeSessionParameters params;
    params.device = *device_;
    params.proactive = proactive();
    params.token = session.token;
    params.userId = session.userId;
    std::exception_ptr failure;
    bool pairingRequired = false;
    try {
        auto prepared = runtime::RuntimeCalls::vaultPrepare(*runtime_, params);
        pairingRequired = (co_await prepared).pairingRequired;
        if (self) {
            // The host now prepares this user's session: what it wrote before was the last
            // session's.
            runtime_->sessionFence().answered();
        }
        if (self && !pairingRequired) {
            auto handed = runtime::RuntimeCalls::sessionSet(
                *runtime_, params, runtime::RuntimeCalls::SessionSetPurpose::signedInSession);
            co_await handed;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        // Failed, also when this user was already active: the session was not handed over.
        outcome("failed");
        std::rethrow_exception(failure);
    }
    setActiveUserID(session.userId);
    if (pairingRequired) {
        // The host gets the session once this machine is unlocked and it is applied again.
        setPhase(AppPhase::needsPairing);
        outcome("succeeded");
        co_return;
    }
    reportNetwork();
    setUpdateRequired(std::nullopt);
    // A walkthrough left unfinished by an earlier run of the app resumes once the host knows the
    // first run's state and the feed is loaded.
    const bool resumes = hasCompletedOnboarding_ && usesOnboardingSuggestions();
    later([this, resumes] {
        if (resumes) {
            resumeWalkthrough();
        } else {
            syncSuggestionOnboarding();
        }
    });
    later([this] { research(std::nullopt, researchConsent_.revision); });
    // The version this account runs; asked of the analytics service only once the walkthrough
    // can no longer change the suggestions.
    later([this] { syncVersion(!usesOnboardingSuggestions()); });
    // The user's suggestion feed, now that the host has the session (loaded by the resumption
    // when the walkthrough resumes).
    if (!resumes) {
        later([this] { suggestions_->load(); });
    }
    // The user's exclusions, so that the app itself keeps their apps and sites unread.
    later([this] { privacy_->load(); });
    setPhase(AppPhase::ready);
    handOff_->sync();
    // Calls are followed for the user who is now signed in.
    meeting_->startMonitoring();
    // The browser's connection and tasks for the user who is now ready.
    auto browserLoaded = browser_->load();
    co_await browserLoaded;
    if (!self) {
        co_return;
    }
    outcome(activeUserID_ == session.userId ? "succeeded" : "failed");
}

AppTask<void> AppSession::setSession(bool proactive) {
    if (!identity_ || !identity_->session() || !device_) {
        co_return;
    }
    contracts::RuntimeSessionParameters params;
    params.device = *device_;
    params.proactive = proactive;
    params.token = identity_->session()->token;
    params.userId = identity_->session()->userId;
    // A failure is dropped: the link has reported it, and the host keeps the last session.
    auto sent = attempt(runtime::RuntimeCalls::sessionSet(
        *runtime_, params, runtime::RuntimeCalls::SessionSetPurpose::proactiveSwitch));
    co_await sent;
}

} // namespace torvane::session
