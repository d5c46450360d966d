// Signing in with the browser and signing out: the guards, the busy flag, the log lines and
// the analytics around the identity service's own operations.

#include "Torvane/runtime/RuntimeErrors.h"
#include "Torvane/session/AppSession.h"
#include "Torvane/session/SessionLog.h"
#include "Torvane/session/SessionSupport.h"
#include "Torvane/session/router/NativePlatformRouter.h"

#include <QPointer>
#include <QUuid>

namespace torvane::session {

bool AppSession::authenticationIsBusy() const {
    if (phase_ == AppPhase::starting || signInPending_) {
        return true;
    }
    if (!identity_) {
        return false;
    }
    const auto state = identity_->state();
    return state == identity::IdentityState::restoring ||
           state == identity::IdentityState::signingIn;
}

std::optional<std::string> AppSession::authenticationError() const {
    return identity_ ? identity_->errorMessage() : std::nullopt;
}

std::optional<identity::AccountProfile> AppSession::account() const {
    return identity_ ? identity_->account() : std::nullopt;
}

identity::AppTask<void> AppSession::signIn() {
    auto service = identity_;
    if (!service || authenticationIsBusy()) {
        // The button is disabled meanwhile, so a press that comes here anyway says so: a press
        // that seemed to do nothing then tells from the log why.
        qCInfo(lcSession, "[identity] sign-in asked for while %s: none started",
               !service                       ? "no identity service is set up"
               : phase_ == AppPhase::starting ? "starting"
               : signInPending_               ? "a sign-in is under way"
                                              : "the identity service is busy");
        co_return;
    }
    QPointer<AppSession> self(this);
    auto check = onboardingAnalytics_->check("sign_in");
    const std::string attemptID = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    analytics_.capture("login_started", identity::Properties{{"attemptId", attemptID}});
    setSignInPending(true);
    setStartupError(std::nullopt);
    const double started = deps_.clock->uptime();
    qCInfo(lcSession, "[identity] signing in");
    // Applies the new session (applyIdentitySession) before it returns.
    auto signingIn = attempt(service->signIn());
    const auto signedIn = co_await signingIn;
    const auto failure = signedIn.error;
    if (!self) {
        co_return;
    }
    const double elapsed = deps_.clock->uptime() - started;
    if (!failure) {
        qCInfo(lcSession, "[identity] signed in after %.1f s", elapsed);
        analytics_.capture("login_completed", identity::Properties{{"attemptId", attemptID}});
        check("succeeded", {});
        setSignInPending(false);
        co_return;
    }
    const bool cancelled = isCancellation(failure);
    const std::string outcome = cancelled ? "cancelled" : "failed";
    const std::string text = runtime::describe(failure);
    qCInfo(lcSession, "[identity] sign-in %s after %.1f s: %s", outcome.c_str(), elapsed,
           text.c_str());
    auto properties = classification(failure);
    properties["attemptId"] = attemptID;
    properties["cancelled"] = cancelled;
    analytics_.capture("login_failed", properties);
    check(outcome, classification(failure));
    if (auto action = identity::UIInteraction::active()) {
        action->status = outcome;
    }
    // The identity service keeps the texts of the failures it knows; the rest show here.
    if (!service->errorMessage()) {
        setStartupError(text);
    }
    setSignInPending(false);
}

identity::AppTask<void> AppSession::signOut() {
    QPointer<AppSession> self(this);
    if (auto running = signingOut_) {
        // A second request joins the sign-out under way.
        auto ended = running->wait();
        co_await ended;
        co_return;
    }
    pendingSharedChats_.clear();
    if (std::exchange(sharedChatOffer_, std::nullopt)) {
        openingSharedChat_ = false;
        emit sharedChatOfferChanged();
    }
    setStartupError(std::nullopt);
    auto done = std::make_shared<runtime::Latch>(this);
    signingOut_ = done;
    runSignOut(done); // runs on its own; the latch opens at its end
    auto ended = done->wait();
    co_await ended;
    if (self && signingOut_ == done) {
        signingOut_.reset();
    }
}

identity::AppTask<void> AppSession::runSignOut(std::shared_ptr<runtime::Latch> done) {
    QPointer<AppSession> self(this);
    const double started = deps_.clock->uptime();
    qCInfo(lcSession, "[identity] signing out");
    std::string outcome = "succeeded";
    if (auto service = identity_) {
        if (activeUserID_) {
            endCaptureSessions();
        }
        // Ends the sign-in on the server, signs out here, and withdraws the session from the
        // host through applyIdentitySession.
        auto signingOut = attempt(service->signOut());
        const auto signedOut = co_await signingOut;
        const auto failure = signedOut.error;
        if (!self) {
            co_return;
        }
        if (failure && isCancellation(failure)) {
            outcome = "cancelled"; // another sign-in or sign-out overtook this one
        } else if (failure) {
            outcome = "failed";
            const std::string text = runtime::describe(failure);
            setStartupError(text);
            qCInfo(lcSession, "[identity] sign-out failed: %s", text.c_str());
        }
    }
    if (!shuttingDown_) {
        // A sign-out that was overtaken or failed may leave the user signed in, whose capture
        // sessions may start again (a finished one has already done this).
        platform_->captureEnabled = hasCompletedOnboarding_;
    }
    const double elapsed = deps_.clock->uptime() - started;
    qCInfo(lcSession, "[identity] sign-out %s after %.1f s", outcome.c_str(), elapsed);
    analytics_.capture("logout_completed",
                       identity::Properties{{"status", outcome}, {"durationMs", elapsed * 1000.0}});
    done->open();
}

} // namespace torvane::session
