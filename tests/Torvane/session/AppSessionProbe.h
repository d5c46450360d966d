#pragma once
// Reaches what the session keeps to itself, for tests and benchmarks: its runtime link, the
// bookkeeping that later sign-in flows write, and its private operations.

#include "Torvane/insitu/mark/InSituMockMarks.h"
#include "Torvane/session/AppSession.h"

namespace torvane::session {

class AppSessionProbe {
public:
    explicit AppSessionProbe(AppSession& session)
        : s_(session) {}

    runtime::RuntimeClient& runtime() { return *s_.runtime_; }
    runtime::NetworkMonitor& network() { return *s_.network_; }
    bool started() const { return s_.started_; }
    // The made-up marks of the experiments page's "Try in 3s".
    insitu::InSituMockMarks* mockMarks() { return s_.mockMarks_.get(); }
    bool hasEventLoop() const { return s_.eventTask_.has_value(); }
    const std::optional<contracts::DeviceIdentity>& device() const { return s_.device_; }
    std::int64_t researchGeneration() const { return s_.researchGeneration_; }

    void setActiveUserID(std::optional<std::string> id) { s_.setActiveUserID(std::move(id)); }
    const std::optional<std::string>& activeUserID() const { return s_.activeUserID_; }
    void forgetDevice() { s_.device_.reset(); }
    std::size_t pendingSharedChats() const { return s_.pendingSharedChats_.size(); }
    bool openingSharedChat() const { return s_.openingSharedChat_; }
    bool signingOut() const { return s_.signingOut_ != nullptr; }
    const std::string& firstRunSince() const { return s_.firstRunSince_; }
    void setFirstRunSince(std::string since) { s_.firstRunSince_ = std::move(since); }
    void setFirstSuggestionCheckpoint(std::int64_t c) { s_.setFirstSuggestionCheckpoint(c); }
    void setHasCompletedOnboarding(bool completed) { s_.setHasCompletedOnboarding(completed); }
    // The session's own wait, and a tour search of the next generation.
    QCoro::Task<void> sleep(runtime::TimerSource::Duration delay) { return s_.sleep(delay); }
    identity::AppTask<void> searchTour() {
        return s_.tourSearch(QPointer<AppSession>(&s_), ++s_.tourSearch_);
    }
    // One runtime event, as the session's event loop hands it on.
    void apply(const runtime::RuntimeEvent& event) { s_.apply(event); }

    identity::AppTask<void> applyIdentitySession(std::optional<identity::AuthenticatedSession> s) {
        return s_.applyIdentitySession(std::move(s));
    }
    identity::AppTask<std::string> dataAPI(std::string path,
                                           std::optional<std::map<std::string, std::string>> body,
                                           std::optional<std::string> token) {
        return s_.dataAPI(std::move(path), std::move(body), std::move(token));
    }
    identity::AppTask<void> research(std::optional<bool> enabled, std::string revision) {
        return s_.research(enabled, std::move(revision));
    }
    identity::AppTask<void> keepContributing() { return s_.keepContributing(); }
    identity::AppTask<void> setSession(bool proactive) { return s_.setSession(proactive); }
    void applicationDidBecomeActive() { s_.applicationDidBecomeActive(); }
    void resetUserState() { s_.resetUserState(); }

    void setPhase(AppPhase phase) { s_.setPhase(phase); }
    void setStartupError(std::optional<std::string> error) { s_.setStartupError(std::move(error)); }
    void setPairingError(std::optional<std::string> error) { s_.setPairingError(std::move(error)); }
    void setPairingBusy(bool busy) { s_.setPairingBusy(busy); }
    void setDevicePairing(std::optional<runtime::DevicePairing> pairing) {
        s_.setDevicePairing(std::move(pairing));
    }
    void setRecoveryCode(std::optional<std::string> code) { s_.setRecoveryCode(std::move(code)); }
    void setRecoveryCodeSet(std::optional<bool> set) { s_.setRecoveryCodeSet(set); }
    void setRecoveryBusy(bool busy) { s_.setRecoveryBusy(busy); }
    void setRecoveryError(std::optional<std::string> error) {
        s_.setRecoveryError(std::move(error));
    }
    void setTimeBackIdeas(std::vector<contracts::TimeBackIdea> ideas) {
        s_.setTimeBackIdeas(std::move(ideas));
    }
    void setResearchBusy(bool busy) { s_.setResearchBusy(busy); }
    void setRequestedResearch(std::optional<bool> requested) { s_.setRequestedResearch(requested); }
    void setResearchConsent(identity::ResearchConsent consent) {
        s_.setResearchConsent(std::move(consent));
    }
    void setResearchError(std::optional<std::string> error) {
        s_.setResearchError(std::move(error));
    }
    void setRuntimeConnected(bool connected) { s_.setRuntimeConnected(connected); }
    void setRuntimeConnectionError(std::optional<std::string> error) {
        s_.setRuntimeConnectionError(std::move(error));
    }
    void setRuntimeConnectionStatus(std::optional<std::string> status) {
        s_.setRuntimeConnectionStatus(std::move(status));
    }

private:
    AppSession& s_;
};

} // namespace torvane::session
