#include "Torvane/session/AppSession.h"

#include "Torvane/identity/DeviceIdentityStore.h"
#include "Torvane/runtime/bridge/RuntimeAnalytics.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcessEnvironment>
#include <QThread>

namespace torvane::session {

std::string_view name(AppPhase phase) {
    switch (phase) {
    case AppPhase::starting:
        return "starting";
    case AppPhase::signedOut:
        return "signedOut";
    case AppPhase::needsInvite:
        return "needsInvite";
    case AppPhase::needsPairing:
        return "needsPairing";
    case AppPhase::ready:
        return "ready";
    case AppPhase::failed:
        return "failed";
    }
    return "unknown";
}

AppSession::Dependencies AppSession::Dependencies::current() {
    Dependencies d;
    d.analytics = &identity::NativeAnalytics::shared();
    d.defaults = &identity::UserDefaults::standard();
    const auto environment = QProcessEnvironment::systemEnvironment();
    for (const auto& key : environment.keys()) {
        d.environment[key.toStdString()] = environment.value(key).toStdString();
    }
    d.loadConfiguration = [] { return identity::AppConfiguration::load(); };
    d.loadDevice = [] { return identity::DeviceIdentityStore::loadOrCreate(); };
    d.hostLocations = runtime::RuntimeHostLocator::Locations::current();
    d.makeIdentity = [] { return std::make_unique<identity::IdentityService>(); };
    d.timers = std::make_shared<runtime::SystemTimerSource>();
    d.networkPath = std::make_unique<runtime::SystemNetworkPathMonitor>();
    return d;
}

AppSession::AppSession()
    : AppSession(Dependencies::current()) {}

AppSession::AppSession(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , deps_(std::move(dependencies))
    , analytics_(*deps_.analytics)
    , defaults_(*deps_.defaults) {
    // A forced onboarding ignores the stored flag without clearing it.
    hasCompletedOnboarding_ = !forcesOnboarding() && defaults_.boolValue("hasCompletedOnboarding");

    network_ = std::make_unique<runtime::NetworkMonitor>(std::move(deps_.networkPath));
    runtime_ = std::make_unique<runtime::RuntimeClient>(deps_.timers);
    // Every call is traced and an unexpected exit reported by the link itself.
    runtime::connectAnalytics(*runtime_, analytics_);

    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(gui, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    if (state == Qt::ApplicationActive) {
                        applicationDidBecomeActive();
                    }
                });
    }

    runtime_->onUnexpectedExit = [this](std::int32_t status) { runtimeDidExit(status); };
    network_->onChange = [this] { reportNetwork(); };
    network_->start();
}

AppSession::~AppSession() {
    // The event loops wait inside the link's stream; their frames go before the link does, so
    // nothing is left that the stream could resume.
    eventTask_.reset();
    endedLoops_.clear();
}

bool AppSession::forcesOnboarding() const {
    const auto it = deps_.environment.find("TORVANE_FORCE_ONBOARDING");
    return it != deps_.environment.end() && it->second == "1";
}

void AppSession::applicationDidBecomeActive() {
    if (phase_ != AppPhase::ready) {
        return;
    }
    analytics_.reloadFlags();
}

// ---- computed state ---------------------------------------------------------------

std::optional<std::string> AppSession::runtimeConnectionLabel() const {
    if (runtimeConnected_) {
        return std::nullopt;
    }
    if (runtimeConnectionStatus_) {
        return runtimeConnectionStatus_;
    }
    if (!runtimeConnectionError_) {
        return "Connecting\u2026";
    }
    return "Still connecting: " + *runtimeConnectionError_;
}

bool AppSession::rotatingWorkspace() const {
    if (researchBusy_ && requestedResearch_ == false) {
        return true;
    }
    return researchConsent_.rotating.value_or(false);
}

bool AppSession::researchEnabled() const {
    return requestedResearch_.value_or(researchConsent_.enabled);
}

// ---- assignments ------------------------------------------------------------------

template <class T>
void AppSession::assign(T& field, T value, void (AppSession::*changed)()) {
    Q_ASSERT_X(QThread::currentThread() == thread(), Q_FUNC_INFO, "called off the GUI thread");
    if (field == value) {
        return;
    }
    field = std::move(value);
    (this->*changed)();
}

template <class F>
void AppSession::changingComputed(F change) {
    const auto label = runtimeConnectionLabel();
    const bool rotating = rotatingWorkspace();
    const bool enabled = researchEnabled();
    change();
    if (label != runtimeConnectionLabel()) {
        emit runtimeConnectionLabelChanged();
    }
    if (rotating != rotatingWorkspace()) {
        emit rotatingWorkspaceChanged();
    }
    if (enabled != researchEnabled()) {
        emit researchEnabledChanged();
    }
}

void AppSession::setPhase(AppPhase phase) {
    assign(phase_, phase, &AppSession::phaseChanged);
}

void AppSession::setStartupError(std::optional<std::string> error) {
    assign(startupError_, std::move(error), &AppSession::startupErrorChanged);
}

void AppSession::setIdentity(std::shared_ptr<identity::IdentityService> service) {
    identity_ = std::move(service);
    emit identityChanged();
}

void AppSession::setUpdateRequired(std::optional<std::string> message) {
    assign(updateRequired_, std::move(message), &AppSession::updateRequiredChanged);
}

void AppSession::setRuntimeConnected(bool connected) {
    changingComputed(
        [&] { assign(runtimeConnected_, connected, &AppSession::runtimeConnectedChanged); });
}

void AppSession::setRuntimeConnectionError(std::optional<std::string> error) {
    changingComputed([&] {
        assign(runtimeConnectionError_, std::move(error),
               &AppSession::runtimeConnectionErrorChanged);
    });
}

void AppSession::setRuntimeConnectionStatus(std::optional<std::string> status) {
    changingComputed([&] {
        assign(runtimeConnectionStatus_, std::move(status),
               &AppSession::runtimeConnectionStatusChanged);
    });
}

void AppSession::setFirstSuggestionCheckpoint(std::int64_t checkpoint) {
    assign(firstSuggestionCheckpoint_, checkpoint, &AppSession::firstSuggestionCheckpointChanged);
}

void AppSession::setInviteCode(std::string code) {
    assign(inviteCode_, std::move(code), &AppSession::inviteCodeChanged);
}

void AppSession::setPairingCode(std::string code) {
    assign(pairingCode_, std::move(code), &AppSession::pairingCodeChanged);
}

void AppSession::setPairingBusy(bool busy) {
    assign(pairingBusy_, busy, &AppSession::pairingBusyChanged);
}

void AppSession::setPairingError(std::optional<std::string> error) {
    assign(pairingError_, std::move(error), &AppSession::pairingErrorChanged);
}

void AppSession::setDevicePairing(std::optional<runtime::DevicePairing> pairing) {
    devicePairing_ = std::move(pairing);
    emit devicePairingChanged();
}

void AppSession::setRecoveryEntry(std::string entry) {
    assign(recoveryEntry_, std::move(entry), &AppSession::recoveryEntryChanged);
}

void AppSession::setRecoveryCode(std::optional<std::string> code) {
    assign(recoveryCode_, std::move(code), &AppSession::recoveryCodeChanged);
}

void AppSession::setRecoveryCodeSet(std::optional<bool> set) {
    assign(recoveryCodeSet_, set, &AppSession::recoveryCodeSetChanged);
}

void AppSession::setRecoveryBusy(bool busy) {
    assign(recoveryBusy_, busy, &AppSession::recoveryBusyChanged);
}

void AppSession::setRecoveryError(std::optional<std::string> error) {
    assign(recoveryError_, std::move(error), &AppSession::recoveryErrorChanged);
}

void AppSession::setTimeBackIdeas(std::vector<contracts::TimeBackIdea> ideas) {
    assign(timeBackIdeas_, std::move(ideas), &AppSession::timeBackIdeasChanged);
}

void AppSession::setRequestedResearch(std::optional<bool> requested) {
    changingComputed([&] { requestedResearch_ = requested; });
}

void AppSession::setResearchConsent(identity::ResearchConsent consent) {
    changingComputed([&] {
        researchConsent_ = std::move(consent);
        emit researchConsentChanged();
    });
}

void AppSession::setResearchBusy(bool busy) {
    changingComputed([&] { assign(researchBusy_, busy, &AppSession::researchBusyChanged); });
}

void AppSession::setResearchError(std::optional<std::string> error) {
    assign(researchError_, std::move(error), &AppSession::researchErrorChanged);
}

} // namespace torvane::session
