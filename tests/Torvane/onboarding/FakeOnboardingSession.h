#pragma once
// The onboarding interface with what it answers set by the test, for the models on their own:
// no host, no identity service, no app session. The invite link's loads are the test's.

#include "Torvane/onboarding/OnboardingSession.h"

#include <functional>
#include <stdexcept>

namespace torvane::onboarding::testing {

class FakeOnboardingSession final : public OnboardingSession {
public:
    FakeOnboardingSession()
        : funnel_("setup", 9, analytics(), identity::Clock::system()) {}

    // How the next load of the invite link ends: the link, or a failure with the text.
    std::function<identity::AppTask<InviteLink>()> nextInviteLink =
        []() -> identity::AppTask<InviteLink> {
        throw std::runtime_error("no invite link");
        co_return InviteLink{};
    };
    int inviteLinkLoads = 0;
    // What tourSpeed() answers.
    double tourSpeedAsked = 1;

    bool isStarting() const override { return false; }
    bool isSignedOut() const override { return false; }
    bool isReady() const override { return true; }

    bool authenticationIsBusy() const override { return false; }
    QString authenticationErrorText() const override { return {}; }
    QString startupErrorText() const override { return {}; }
    identity::AppTask<void> signIn() override { co_return; }
    identity::AppTask<void> signOut() override { co_return; }

    QString inviteCodeText() const override { return inviteCode_; }
    void setInviteCodeText(const QString& code) override {
        if (code != inviteCode_) {
            inviteCode_ = code;
            emit inviteCodeChanged();
        }
    }
    identity::AppTask<void> redeemInvite() override { co_return; }
    identity::AppTask<void> refreshAccess() override { co_return; }
    identity::AppTask<void> bumpWaitlist(std::string) override { co_return; }
    identity::AppTask<InviteLink> loadInviteLink() override {
        ++inviteLinkLoads;
        return nextInviteLink();
    }

    bool hasAcceptedLegal() const override { return true; }
    bool acceptLegal() override { return true; }
    bool isReplayingSetup() const override { return false; }
    bool forcesOnboarding() const override { return false; }
    identity::AppTask<void> finishSetup() override { co_return; }
    identity::AppTask<void>
    completeOnboarding(std::function<identity::AppTask<void>()> leaving) override {
        auto left = leaving();
        co_await left;
    }

    const identity::ResearchConsent& researchConsent() const override { return consent_; }
    bool recoveryBusy() const override { return false; }
    const std::optional<std::string>& recoveryError() const override { return none_; }
    QString recoveryErrorText() const override { return {}; }
    std::optional<bool> recoveryCodeSet() const override { return false; }
    identity::AppTask<void> refreshRecoveryStatus() override { co_return; }
    identity::AppTask<void> createRecoveryCode() override { co_return; }
    const std::optional<std::string>& recoveryCode() const override { return none_; }
    QString saveRecoveryCode(identity::PrivateFile&) override { return {}; }

    identity::NativeAnalytics& analytics() const override {
        return identity::NativeAnalytics::shared();
    }
    OnboardingAnalytics& onboardingAnalytics() const override { return funnel_; }
    const std::shared_ptr<runtime::TimerSource>& continuousTimers() const override {
        return timers_;
    }
    std::shared_ptr<runtime::TimerSource> continuousWaits() const override { return timers_; }
    double tourSpeed() const override { return tourSpeedAsked; }
    settings::SettingsContext* settings() const override { return nullptr; }
    permissions::PermissionsModel* permissions() const override { return nullptr; }
    settings::WorkspaceSettingsModel* workspace() const override { return nullptr; }
    capture::RecordingModel* recording() const override { return nullptr; }
    runs::BrowserModel* browser() const override { return nullptr; }
    platform::workspace::Workspace* systemWorkspace() const override { return nullptr; }

private:
    QString inviteCode_;
    identity::ResearchConsent consent_;
    std::optional<std::string> none_;
    std::shared_ptr<runtime::TimerSource> timers_;
    mutable OnboardingAnalytics funnel_;
};

} // namespace torvane::onboarding::testing
