#pragma once
// The app's one session object. It builds the services the app runs on once, takes the app
// through its phases (start-up, sign-in state, failure), routes the runtime host's events, reacts
// when the host dies and shuts everything down in order on quit. Views read its state through
// the properties below; each notifies only when its value really changes, except
// `devicePairing`, `researchConsent` and `identity`, which announce every assignment.
//
// GUI thread only.

#include "Torvane/contracts/RuntimeSessionRecords.h"
#include "Torvane/contracts/SyncedFolderRecords.h"
#include "Torvane/identity/AppConfiguration.h"
#include "Torvane/identity/IdentityService.h"
#include "Torvane/identity/NativeAnalytics.h"
#include "Torvane/identity/ResearchConsent.h"
#include "Torvane/identity/UserDefaults.h"
#include "Torvane/runtime/CallerRecords.h"
#include "Torvane/runtime/NetworkMonitor.h"
#include "Torvane/runtime/RuntimeClient.h"
#include "Torvane/runtime/RuntimeEvent.h"
#include "Torvane/runtime/RuntimeHostLocator.h"
#include "Torvane/runtime/TimerSource.h"
#include "Torvane/session/AppPhase.h"
#include "Torvane/session/OwnedTask.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stop_token>
#include <string>
#include <vector>

namespace torvane::session {

class AppSession : public QObject {
    Q_OBJECT
    Q_PROPERTY(torvane::session::AppPhase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(QString startupError READ startupErrorText NOTIFY startupErrorChanged)
    Q_PROPERTY(
        torvane::identity::IdentityService* identity READ identityObject NOTIFY identityChanged)
    Q_PROPERTY(QString updateRequired READ updateRequiredText NOTIFY updateRequiredChanged)
    Q_PROPERTY(bool runtimeConnected READ runtimeConnected NOTIFY runtimeConnectedChanged)
    Q_PROPERTY(QString runtimeConnectionError READ runtimeConnectionErrorText NOTIFY
                   runtimeConnectionErrorChanged)
    Q_PROPERTY(QString runtimeConnectionStatus READ runtimeConnectionStatusText NOTIFY
                   runtimeConnectionStatusChanged)
    Q_PROPERTY(QString runtimeConnectionLabel READ runtimeConnectionLabelText NOTIFY
                   runtimeConnectionLabelChanged)
    Q_PROPERTY(qint64 firstSuggestionCheckpoint READ firstSuggestionCheckpoint NOTIFY
                   firstSuggestionCheckpointChanged)
    Q_PROPERTY(qint64 homeRequests READ homeRequests NOTIFY homeRequestsChanged)
    Q_PROPERTY(
        QString inviteCode READ inviteCodeText WRITE setInviteCodeText NOTIFY inviteCodeChanged)
    Q_PROPERTY(
        QString pairingCode READ pairingCodeText WRITE setPairingCodeText NOTIFY pairingCodeChanged)
    Q_PROPERTY(bool pairingBusy READ pairingBusy NOTIFY pairingBusyChanged)
    Q_PROPERTY(QString pairingError READ pairingErrorText NOTIFY pairingErrorChanged)
    Q_PROPERTY(QString recoveryEntry READ recoveryEntryText WRITE setRecoveryEntryText NOTIFY
                   recoveryEntryChanged)
    Q_PROPERTY(QString recoveryCode READ recoveryCodeText NOTIFY recoveryCodeChanged)
    // null until the workspace has answered, then true or false.
    Q_PROPERTY(QVariant recoveryCodeSet READ recoveryCodeSetValue NOTIFY recoveryCodeSetChanged)
    Q_PROPERTY(bool recoveryBusy READ recoveryBusy NOTIFY recoveryBusyChanged)
    Q_PROPERTY(QString recoveryError READ recoveryErrorText NOTIFY recoveryErrorChanged)
    Q_PROPERTY(bool researchBusy READ researchBusy NOTIFY researchBusyChanged)
    Q_PROPERTY(QString researchError READ researchErrorText NOTIFY researchErrorChanged)
    Q_PROPERTY(bool rotatingWorkspace READ rotatingWorkspace NOTIFY rotatingWorkspaceChanged)
    Q_PROPERTY(bool researchEnabled READ researchEnabled NOTIFY researchEnabledChanged)
    Q_PROPERTY(bool signInPending READ signInPending NOTIFY signInPendingChanged)
    Q_PROPERTY(bool hasCompletedOnboarding READ hasCompletedOnboarding NOTIFY
                   hasCompletedOnboardingChanged)
    Q_PROPERTY(bool isReplayingSetup READ isReplayingSetup NOTIFY isReplayingSetupChanged)

public:
    // What the session is built on. `current()` is the running app's; tests hand in their own
    // analytics, preferences, configuration, keychain, identity service, time and network.
    struct Dependencies {
        identity::NativeAnalytics* analytics = nullptr;
        identity::UserDefaults* defaults = nullptr;
        // The process environment ("TORVANE_FORCE_ONBOARDING").
        std::map<std::string, std::string> environment;
        // Reads the configuration afresh on every start; throws its own errors.
        std::function<identity::AppConfiguration()> loadConfiguration;
        // This machine's id and name, created on first use; fails when the keychain refuses.
        std::function<identity::AppTask<contracts::DeviceIdentity>()> loadDevice;
        // Where the runtime host is looked for.
        runtime::RuntimeHostLocator::Locations hostLocations;
        // A new, signed-out identity service.
        std::function<std::unique_ptr<identity::IdentityService>()> makeIdentity;
        // The runtime link's waits and time-outs.
        std::shared_ptr<runtime::TimerSource> timers;
        // The system's view of the network.
        std::unique_ptr<runtime::NetworkPathMonitor> networkPath;

        static Dependencies current();
    };

    AppSession();
    explicit AppSession(Dependencies dependencies, QObject* parent = nullptr);
    ~AppSession() override;

    // Runs the start-up sequence unless a run is under way or has succeeded; never fails to
    // its caller: a failure ends in the phase failed with its text in startupError.
    QCoro::Task<void> start();
    // Withdraws the session from the host, stops the host and clears the user's state. A second
    // call returns at once.
    QCoro::Task<void> shutdown();

    // The analytics properties that describe a failure: "errorType" always; "httpStatus" for a
    // backend reply; else "errorDomain" and "errorCode", and the underlying error's
    // "underlyingErrorDomain" and "underlyingErrorCode" when it wraps a system error.
    static identity::Properties classification(const std::exception_ptr& error);

    // ---- state ----
    AppPhase phase() const { return phase_; }
    const std::optional<std::string>& startupError() const { return startupError_; }
    identity::IdentityService* identity() const { return identity_.get(); }
    const std::optional<std::string>& updateRequired() const { return updateRequired_; }
    bool runtimeConnected() const { return runtimeConnected_; }
    const std::optional<std::string>& runtimeConnectionError() const {
        return runtimeConnectionError_;
    }
    const std::optional<std::string>& runtimeConnectionStatus() const {
        return runtimeConnectionStatus_;
    }
    // None while connected; else the status, "Connecting…" or "Still connecting: " and the error.
    std::optional<std::string> runtimeConnectionLabel() const;
    std::int64_t firstSuggestionCheckpoint() const { return firstSuggestionCheckpoint_; }
    std::int64_t homeRequests() const { return homeRequests_; }
    const std::string& inviteCode() const { return inviteCode_; }
    void setInviteCode(std::string code);
    const std::string& pairingCode() const { return pairingCode_; }
    void setPairingCode(std::string code);
    bool pairingBusy() const { return pairingBusy_; }
    const std::optional<std::string>& pairingError() const { return pairingError_; }
    const std::optional<runtime::DevicePairing>& devicePairing() const { return devicePairing_; }
    const std::string& recoveryEntry() const { return recoveryEntry_; }
    void setRecoveryEntry(std::string entry);
    const std::optional<std::string>& recoveryCode() const { return recoveryCode_; }
    std::optional<bool> recoveryCodeSet() const { return recoveryCodeSet_; }
    bool recoveryBusy() const { return recoveryBusy_; }
    const std::optional<std::string>& recoveryError() const { return recoveryError_; }
    const std::vector<contracts::TimeBackIdea>& timeBackIdeas() const { return timeBackIdeas_; }
    const identity::ResearchConsent& researchConsent() const { return researchConsent_; }
    bool researchBusy() const { return researchBusy_; }
    const std::optional<std::string>& researchError() const { return researchError_; }
    // A request to switch contribution off is in flight, or the workspace is re-encrypting.
    bool rotatingWorkspace() const;
    // The value a request in flight asks for, else the stored consent.
    bool researchEnabled() const;
    bool signInPending() const { return signInPending_; }
    bool hasCompletedOnboarding() const { return hasCompletedOnboarding_; }
    bool isReplayingSetup() const { return isReplayingSetup_; }

    // ---- the same for views ----
    QString startupErrorText() const { return text(startupError_); }
    identity::IdentityService* identityObject() const { return identity_.get(); }
    QString updateRequiredText() const { return text(updateRequired_); }
    QString runtimeConnectionErrorText() const { return text(runtimeConnectionError_); }
    QString runtimeConnectionStatusText() const { return text(runtimeConnectionStatus_); }
    QString runtimeConnectionLabelText() const { return text(runtimeConnectionLabel()); }
    QString inviteCodeText() const { return QString::fromStdString(inviteCode_); }
    void setInviteCodeText(const QString& code) { setInviteCode(code.toStdString()); }
    QString pairingCodeText() const { return QString::fromStdString(pairingCode_); }
    void setPairingCodeText(const QString& code) { setPairingCode(code.toStdString()); }
    QString pairingErrorText() const { return text(pairingError_); }
    QString recoveryEntryText() const { return QString::fromStdString(recoveryEntry_); }
    void setRecoveryEntryText(const QString& entry) { setRecoveryEntry(entry.toStdString()); }
    QString recoveryCodeText() const { return text(recoveryCode_); }
    QVariant recoveryCodeSetValue() const {
        return recoveryCodeSet_ ? QVariant(*recoveryCodeSet_) : QVariant();
    }
    QString recoveryErrorText() const { return text(recoveryError_); }
    QString researchErrorText() const { return text(researchError_); }

signals:
    void phaseChanged();
    void startupErrorChanged();
    void identityChanged();
    void updateRequiredChanged();
    void runtimeConnectedChanged();
    void runtimeConnectionErrorChanged();
    void runtimeConnectionStatusChanged();
    void runtimeConnectionLabelChanged();
    void firstSuggestionCheckpointChanged();
    void homeRequestsChanged();
    void inviteCodeChanged();
    void pairingCodeChanged();
    void pairingBusyChanged();
    void pairingErrorChanged();
    void devicePairingChanged();
    void recoveryEntryChanged();
    void recoveryCodeChanged();
    void recoveryCodeSetChanged();
    void recoveryBusyChanged();
    void recoveryErrorChanged();
    void timeBackIdeasChanged();
    void researchConsentChanged();
    void researchBusyChanged();
    void researchErrorChanged();
    void rotatingWorkspaceChanged();
    void researchEnabledChanged();
    void signInPendingChanged();
    void hasCompletedOnboardingChanged();
    void isReplayingSetupChanged();

private:
    friend class AppSessionProbe; // tests and benchmarks reach the link and the private state

    // The loop that reads the host's events, and what asks it to end.
    struct EventLoop {
        std::stop_source stop;
        OwnedTask task;
    };

    static QString text(const std::optional<std::string>& value) {
        return value ? QString::fromStdString(*value) : QString();
    }

    // ---- operations ----
    void observeEvents();
    static OwnedTask readEvents(AppSession* session, runtime::RuntimeEventStream& stream,
                                std::stop_token stop);
    void apply(const runtime::RuntimeEvent& event);
    void runtimeDidExit(std::int32_t status);
    void reportNetwork();
    void resetUserState();
    void applicationDidBecomeActive();
    bool forcesOnboarding() const;

    // ---- assignments: compare, store, announce a real change ----
    template <class T>
    void assign(T& field, T value, void (AppSession::*changed)());
    // Runs `change` and announces the computed properties whose value it changed.
    template <class F>
    void changingComputed(F change);

    void setPhase(AppPhase phase);
    void setStartupError(std::optional<std::string> error);
    void setIdentity(std::shared_ptr<identity::IdentityService> service);
    void setUpdateRequired(std::optional<std::string> message);
    void setRuntimeConnected(bool connected);
    void setRuntimeConnectionError(std::optional<std::string> error);
    void setRuntimeConnectionStatus(std::optional<std::string> status);
    void setFirstSuggestionCheckpoint(std::int64_t checkpoint);
    void setPairingBusy(bool busy);
    void setPairingError(std::optional<std::string> error);
    void setDevicePairing(std::optional<runtime::DevicePairing> pairing);
    void setRecoveryCode(std::optional<std::string> code);
    void setRecoveryCodeSet(std::optional<bool> set);
    void setRecoveryBusy(bool busy);
    void setRecoveryError(std::optional<std::string> error);
    void setTimeBackIdeas(std::vector<contracts::TimeBackIdea> ideas);
    void setRequestedResearch(std::optional<bool> requested);
    void setResearchConsent(identity::ResearchConsent consent);
    void setResearchBusy(bool busy);
    void setResearchError(std::optional<std::string> error);

    Dependencies deps_;
    identity::NativeAnalytics& analytics_;
    identity::UserDefaults& defaults_;

    // ---- owned services, made once ----
    std::unique_ptr<runtime::RuntimeClient> runtime_;
    std::unique_ptr<runtime::NetworkMonitor> network_;

    // ---- observable state ----
    AppPhase phase_ = AppPhase::starting;
    std::optional<std::string> startupError_;
    std::shared_ptr<identity::IdentityService> identity_;
    std::optional<std::string> updateRequired_;
    bool runtimeConnected_ = false;
    std::optional<std::string> runtimeConnectionError_;
    std::optional<std::string> runtimeConnectionStatus_;
    std::int64_t firstSuggestionCheckpoint_ = 0;
    std::int64_t homeRequests_ = 0;
    std::string inviteCode_;
    std::string pairingCode_;
    bool pairingBusy_ = false;
    std::optional<std::string> pairingError_;
    std::optional<runtime::DevicePairing> devicePairing_;
    std::string recoveryEntry_;
    std::optional<std::string> recoveryCode_;
    std::optional<bool> recoveryCodeSet_;
    bool recoveryBusy_ = false;
    std::optional<std::string> recoveryError_;
    std::vector<contracts::TimeBackIdea> timeBackIdeas_;
    identity::ResearchConsent researchConsent_;
    bool researchBusy_ = false;
    std::optional<std::string> researchError_;
    std::optional<bool> requestedResearch_;
    std::int64_t researchGeneration_ = 0;
    bool signInPending_ = false;
    bool hasCompletedOnboarding_ = false;
    bool isReplayingSetup_ = false;

    // ---- bookkeeping ----
    std::optional<contracts::DeviceIdentity> device_;
    // The user whose session the host holds.
    std::optional<std::string> activeUserID_;
    std::optional<EventLoop> eventTask_;
    // Loops told to end that still wait for their next wake-up; freed with the session.
    std::vector<EventLoop> endedLoops_;
    // Start has begun and not ended in failure, a host exit or shutdown.
    bool started_ = false;
    bool shuttingDown_ = false;
    // Counts start runs; a run acts on the session only while it is the newest.
    std::uint64_t runs_ = 0;
    // A failed run is stopping its host; "Try Again" meanwhile is kept for when it has stopped.
    bool failedRunStopping_ = false;
    bool retryAfterStop_ = false;
};

} // namespace torvane::session
