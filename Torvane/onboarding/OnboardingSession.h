#pragma once
// What the sign-in screen, the access gate, the setup steps and the invite link ask of the app's
// session, and no more: where the session stands, signing in and out, the invite code and the
// waitlist, the legal acceptance and the end of setup, the recovery code, and the feature models
// the steps watch. The app's session implements it; tests can hand in their own.
//
// The signals are the session's own change notices: each is emitted after the values it names
// read differently.
//
// GUI thread only.

#include "Torvane/core/AppTask.h"
#include "Torvane/core/PrivateFile.h"
#include "Torvane/identity/NativeAnalytics.h"
#include "Torvane/identity/ResearchConsent.h"
#include "Torvane/onboarding/OnboardingAnalytics.h"
#include "Torvane/runtime/TimerSource.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace torvane::capture {
class RecordingModel;
}
namespace torvane::permissions {
class PermissionsModel;
}
namespace torvane::platform::workspace {
class Workspace;
}
namespace torvane::runs {
class BrowserModel;
}
namespace torvane::settings {
class SettingsContext;
class WorkspaceSettingsModel;
} // namespace torvane::settings

namespace torvane::onboarding {

// The user's invite link ("invites"), with how many invites are left.
struct InviteLink {
    std::int64_t remaining = 0;
    std::string url;

    bool operator==(const InviteLink&) const = default;
};

class OnboardingSession : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // ---- where the session stands ----
    // The start-up sequence runs.
    virtual bool isStarting() const = 0;
    // Nobody is signed in.
    virtual bool isSignedOut() const = 0;
    // The user's session is active in the runtime.
    virtual bool isReady() const = 0;

    // ---- signing in and out ----
    // A start-up, a sign-in or the restoring of a stored sign-in runs.
    virtual bool authenticationIsBusy() const = 0;
    // The identity service's text of the last failed sign-in; empty when none.
    virtual QString authenticationErrorText() const = 0;
    // Why the start failed or the runtime went; empty when neither.
    virtual QString startupErrorText() const = 0;
    // Runs the browser sign-in; never fails to its caller.
    virtual identity::AppTask<void> signIn() = 0;
    virtual identity::AppTask<void> signOut() = 0;

    // ---- invites, waitlist and access ----
    virtual QString inviteCodeText() const = 0;
    virtual void setInviteCodeText(const QString& code) = 0;
    // Redeems the invite code; raises the backend's or the refresh's error.
    virtual identity::AppTask<void> redeemInvite() = 0;
    // Asks for a fresh token, whose access claim may admit the account.
    virtual identity::AppTask<void> refreshAccess() = 0;
    // Tells the backend how the user heard of the product; a failure is only reported.
    virtual identity::AppTask<void> bumpWaitlist(std::string answer) = 0;
    // The user's invite link; raises the backend call's or the reply's decoding error.
    virtual identity::AppTask<InviteLink> loadInviteLink() = 0;

    // ---- legal acceptance and the end of setup ----
    virtual bool hasAcceptedLegal() const = 0;
    // Records the acceptance; false (and nothing stored) unless ready and signed in.
    virtual bool acceptLegal() = 0;
    // The setup runs again from the settings, for this run of the app.
    virtual bool isReplayingSetup() const = 0;
    // The process was started to show onboarding again.
    virtual bool forcesOnboarding() const = 0;
    // Hands the session to the host with the proactive setting the walkthrough allows.
    virtual identity::AppTask<void> finishSetup() = 0;
    // Completes onboarding; `leaving` (the setup window's exit) runs first.
    virtual identity::AppTask<void>
    completeOnboarding(std::function<identity::AppTask<void>()> leaving) = 0;

    // ---- data contribution and the recovery code ----
    virtual const identity::ResearchConsent& researchConsent() const = 0;
    virtual bool recoveryBusy() const = 0;
    virtual const std::optional<std::string>& recoveryError() const = 0;
    virtual QString recoveryErrorText() const = 0;
    // Whether the workspace holds a recovery code; none until it has answered.
    virtual std::optional<bool> recoveryCodeSet() const = 0;
    virtual identity::AppTask<void> refreshRecoveryStatus() = 0;
    // Creates a recovery code, which replaces any earlier one and shows in recoveryCode.
    virtual identity::AppTask<void> createRecoveryCode() = 0;
    virtual const std::optional<std::string>& recoveryCode() const = 0;
    // Writes the code just created into `file` (opened before the code was made, readable by
    // the user alone), which then takes its path's place, and forgets the code; why it failed,
    // naming the file, empty on success.
    virtual QString saveRecoveryCode(identity::PrivateFile& file) = 0;
    // The name offered for the file the user saves the recovery code in.
    static constexpr const char* recoveryFileName = "Torvane Recovery Code.txt";

    // ---- what the steps report through and watch ----
    // The analytics every user action reports through, and the setup's funnel.
    virtual identity::NativeAnalytics& analytics() const = 0;
    virtual OnboardingAnalytics& onboardingAnalytics() const = 0;
    // Waits on the continuous clock for the views' own timing.
    virtual const std::shared_ptr<runtime::TimerSource>& continuousTimers() const = 0;
    // How many times faster than their own pace the scripted tours play (the sign-in tour, the
    // walkthrough's document): 1 but where the app's desktop tests, which only wait for a tour
    // to get through, asked for faster ones.
    virtual double tourSpeed() const = 0;
    // The session's own waits on the same clock, for a step's coroutine (TimerWait): each still
    // pending when the session ends ends with the cancellation, so its frame unwinds.
    virtual std::shared_ptr<runtime::TimerSource> continuousWaits() const = 0;
    virtual settings::SettingsContext* settings() const = 0;
    virtual permissions::PermissionsModel* permissions() const = 0;
    // The Google Workspace connection.
    virtual settings::WorkspaceSettingsModel* workspace() const = 0;
    virtual capture::RecordingModel* recording() const = 0;
    virtual runs::BrowserModel* browser() const = 0;
    // The desktop's opening of addresses and files and its installed apps; none when the
    // session has none.
    virtual platform::workspace::Workspace* systemWorkspace() const = 0;

signals:
    void phaseChanged();
    void startupErrorChanged();
    void authenticationIsBusyChanged();
    void authenticationErrorChanged();
    void inviteCodeChanged();
    void researchConsentChanged();
    void recoveryBusyChanged();
    void recoveryErrorChanged();
    void recoveryCodeSetChanged();
};

} // namespace torvane::onboarding
