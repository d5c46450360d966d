// The start-up sequence: configuration, this machine's identity, analytics, the identity
// service, the runtime host and its protocol check, the event loop, and the stored sign-in.

#include "Torvane/core/AppConfiguration.h"
#include "Torvane/insitu/handoff/InSituHandOffWatcher.h"
#include "Torvane/runtime/RuntimeCalls.h"
#include "Torvane/session/AppSession.h"
#include "Torvane/session/AppSessionError.h"
#include "Torvane/session/router/NativePlatformRouter.h"

#include <QPointer>
#include <cstdlib>
#include <filesystem>

namespace torvane::session {

namespace {

// The protocol version of the host that this app speaks.
constexpr std::int64_t supportedProtocolVersion = 1;

} // namespace

void AppSession::openableFolders(const identity::AppConfiguration& configuration) {
    // The runtime's data root and the folder of the same name in the user's home (message
    // files): the host may open what lies there with its default handler.
    const std::filesystem::path root = configuration.runtime.dataRoot;
    std::vector<std::filesystem::path> folders{root};
    if (const char* home = std::getenv("HOME"); home && *home && !root.filename().empty()) {
        folders.push_back(std::filesystem::path(home) / root.filename());
    }
    platform_->setOpenableFolders(std::move(folders));
}

QCoro::Task<void> AppSession::start() {
    Q_ASSERT_X(QThread::currentThread() == thread(), Q_FUNC_INFO, "called off the GUI thread");
    if (started_) {
        // "Try Again" while the failed run still waits for its host to stop (which can take two
        // minutes) is kept, and runs once that stop has ended.
        if (failedRunStopping_ && !shuttingDown_) {
            retryAfterStop_ = true;
        }
        co_return;
    }
    // Set before the first suspension, so that a second call meanwhile returns at once.
    started_ = true;
    const std::uint64_t run = ++runs_;
    QPointer<AppSession> self(this);
    auto launch = analytics_.phase("start", "launch");
    setPhase(AppPhase::starting);
    setStartupError(std::nullopt);
    // A new host may reuse any capture session id.
    platform_->reset();
    platform_->captureEnabled = hasCompletedOnboarding_;
    if (forcesOnboarding()) {
        changingLegal([&] { defaults_.remove(legalAcceptancesKey); });
    }

    std::shared_ptr<identity::IdentityService> service;
    std::exception_ptr failure;
    try {
        auto configured = analytics_.phase("start", "configuration");
        const auto configuration = deps_.loadConfiguration();
        std::filesystem::create_directories(configuration.runtime.dataRoot);
        openableFolders(configuration);
        auto loading = deps_.loadDevice();
        auto device = co_await loading;
        if (!self) {
            co_return;
        }
        device_ = std::move(device);
        analytics_.configure(configuration.subprocessEnvironment, device_->id);
        configured("succeeded");

        auto linked = analytics_.phase("start", "runtime_configuration");
        service = deps_.makeIdentity();
        connectIdentity(*service);
        setIdentity(service);
        auto launched = launchHost(configuration);
        co_await launched;
        if (!self) {
            co_return;
        }
        linked("succeeded");
    } catch (...) {
        failure = std::current_exception();
    }

    if (failure) {
        if (run != runs_) {
            // The host exited meanwhile and "Try Again" began a newer run, which owns the state.
            launch("failed");
            co_return;
        }
        analytics_.capture("native_failure", identity::Properties{{"workflow", "startup"}});
        setStartupError(runtime::describe(failure));
        setPhase(AppPhase::failed);
        if (identity_) {
            identity_->stop();
        }
        setIdentity(nullptr);
        failedRunStopping_ = true;
        auto stopped = runtime_->stop();
        co_await stopped;
        // A session being destroyed ends the stop at once: no new run starts then.
        if (!self || ending_) {
            co_return;
        }
        platform_->dispose();
        failedRunStopping_ = false;
        started_ = false;
        launch("failed");
        if (std::exchange(retryAfterStop_, false) && !shuttingDown_) {
            start(); // a run of its own, not awaited by this one
        }
        co_return;
    }

    // Events the host sent before this point wait in the link's stream and are routed now.
    observeEvents();

    auto restored = analytics_.phase("start", "restore_auth");
    auto restoring = service->restore();
    co_await restoring;
    if (!self) {
        co_return;
    }
    restored(service->session() ? "succeeded" : "signed_out");
    if (run != runs_ || !started_ || shuttingDown_) {
        // The host exited (or the app began to quit) while the sign-in was restored: the failed
        // phase and its text stay, and the launch did not succeed.
        launch("failed");
        co_return;
    }
    if (phase_ != AppPhase::needsPairing) {
        const auto& restoredSession = service->session();
        if (!restoredSession) {
            setPhase(AppPhase::signedOut);
        } else if (restoredSession->hasAccess) {
            setPhase(AppPhase::ready);
            handOff_->sync();
        } else {
            setPhase(AppPhase::needsInvite);
        }
    }
    launch(phase_ == AppPhase::failed ? "failed" : "succeeded");
}

QCoro::Task<void> AppSession::launchHost(const identity::AppConfiguration& configuration) {
    runtime_->start(runtime::RuntimeHostLocator::resolve(configuration.subprocessEnvironment,
                                                         deps_.hostLocations));
    auto answer = runtime::RuntimeCalls::appConfigure(*runtime_, configuration.runtime);
    const auto protocol = co_await answer;
    if (protocol.protocolVersion != supportedProtocolVersion) {
        throw AppSessionError::unsupportedProtocol(protocol.protocolVersion);
    }
}

} // namespace torvane::session
