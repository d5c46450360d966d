#pragma once
// Reaches what the session keeps to itself, for tests and benchmarks: its runtime link, the
// bookkeeping that later sign-in flows write, and its private operations.

#include "Torvane/session/AppSession.h"

namespace torvane::session {

class AppSessionProbe {
public:
    explicit AppSessionProbe(AppSession& session)
        : s_(session) {}

    runtime::RuntimeClient& runtime() { return *s_.runtime_; }
    runtime::NetworkMonitor& network() { return *s_.network_; }
    bool started() const { return s_.started_; }
    bool hasEventLoop() const { return s_.eventTask_.has_value(); }
    const std::optional<contracts::DeviceIdentity>& device() const { return s_.device_; }
    std::int64_t researchGeneration() const { return s_.researchGeneration_; }

    void setActiveUserID(std::optional<std::string> id) { s_.activeUserID_ = std::move(id); }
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
