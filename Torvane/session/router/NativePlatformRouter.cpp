#include "Torvane/session/router/NativePlatformRouter.h"

#include "Torvane/session/router/PlatformRequests.h"
#include "platform/desktop/DesktopBackends.h"
#include "platform/workspace/PathOpening.h"

#include <QThreadPool>
#include <QUrl>
#include <algorithm>
#include <cctype>

namespace torvane::runtime {

namespace {

namespace fs = std::filesystem;

// Reads a method's parameters, failing before anything else when the request has none.
template <class T>
T decodeParameters(const std::optional<JSONValue>& params) {
    if (!params || params->isNull()) {
        throw PlatformRouterError::missingParameters();
    }
    return params->decode<T>();
}

// The scheme as written (letter case kept) of an address the URL parser accepts; none for
// text it refuses.
std::optional<std::string> schemeOf(const std::string& text, QUrl* parsed) {
    const auto colon = text.find(':');
    if (colon == std::string::npos || colon == 0) {
        return std::nullopt;
    }
    const auto scheme = text.substr(0, colon);
    const bool wellFormed = std::isalpha(static_cast<unsigned char>(scheme[0])) &&
                            std::all_of(scheme.begin(), scheme.end(), [](unsigned char c) {
                                return std::isalnum(c) || c == '+' || c == '-' || c == '.';
                            });
    QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    if (!wellFormed || !url.isValid()) {
        return std::nullopt;
    }
    *parsed = url;
    return scheme;
}

} // namespace

RouterServices RouterServices::current() {
    RouterServices s;
    s.capture = capture::CapturePlatform::desktop();
    s.tap = &capture::InputEventTap::shared();
    const auto& backends = platform::desktopBackends();
    s.input = backends.inputListener;
    s.loginSession = platform::session::makeLoginSession();
    s.capture.session = s.loginSession.get();
    s.workspace = platform::workspace::makeWorkspace(backends.x11);
    s.keychain = std::make_unique<identity::KeychainStore>();
    return s;
}

NativePlatformRouter::NativePlatformRouter(RuntimeClient& runtime, Services services,
                                           QObject* parent)
    : QObject(parent)
    , runtime_(runtime)
    , services_(std::move(services))
    , home_(std::make_shared<MainThreadHandoff>(this))
    , link_(std::make_shared<RuntimeClient*>(&runtime)) {
    if (auto* session = services_.loginSession.get()) {
        connect(session, &platform::session::LoginSession::willSleep, this,
                [this] { asleep_ = true; });
        connect(session, &platform::session::LoginSession::didWake, this,
                [this] { asleep_ = false; });
    }
}

NativePlatformRouter::~NativePlatformRouter() {
    link_.reset();
    for (auto& [id, service] : recorders_) {
        service->dispose();
    }
    recorders_.clear();
    home_->close();
}

void NativePlatformRouter::setIDTokenProvider(identity::IDTokenProvider provider) {
    idTokenProvider_ = std::move(provider);
}

void NativePlatformRouter::setOpenableFolders(std::vector<fs::path> folders) {
    openableFolders_ = std::move(folders);
}

std::vector<std::string> NativePlatformRouter::sessionIDs() const {
    std::vector<std::string> ids;
    for (auto& [id, service] : recorders_) {
        ids.push_back(id);
    }
    return ids;
}

bool NativePlatformRouter::isDisposed(const std::string& sessionID) const {
    return disposedSessionIDs_.count(sessionID) > 0;
}

void NativePlatformRouter::rememberDisposed(const std::string& sessionID) {
    if (!disposedSessionIDs_.insert(sessionID).second) {
        return;
    }
    disposedOrder_.push_back(sessionID);
    if (disposedOrder_.size() > maxDisposedSessionIDs) {
        disposedSessionIDs_.erase(disposedOrder_.front());
        disposedOrder_.pop_front();
    }
}

void NativePlatformRouter::dispose() {
    for (auto& [id, service] : recorders_) {
        rememberDisposed(id);
    }
    auto ending = std::move(recorders_);
    recorders_.clear();
    for (auto& [id, service] : ending) {
        service->dispose();
    }
}

void NativePlatformRouter::reset() {
    dispose();
    disposedSessionIDs_.clear();
    disposedOrder_.clear();
}

QCoro::Task<std::optional<JSONValue>>
NativePlatformRouter::handle(std::string method, std::optional<JSONValue> params) {
    Q_ASSERT_X(QThread::currentThread() == thread(), Q_FUNC_INFO, "called off the GUI thread");
    // The methods in their order of precedence (all names differ), compared exactly.
    if (method == "browser.openChrome") {
        co_return co_await openChrome(std::move(params));
    }
    if (method == "browser.launchChrome") {
        co_return co_await launchChrome(std::move(params));
    }
    if (method == "browser.showChrome") {
        co_return co_await showChrome();
    }
    if (method == "vault.secret") {
        co_return co_await vaultSecret(std::move(params));
    }
    if (method == "auth.idToken") {
        co_return co_await idToken(std::move(params));
    }
    if (method == "openExternal") {
        co_return co_await openExternal(std::move(params));
    }
    if (method == "openPath") {
        co_return co_await openPath(std::move(params));
    }
    if (method == "system.idleSeconds") {
        co_return idleSeconds();
    }
    if (method == "window.read") {
        co_return co_await windowRead();
    }
    if (method == "system.asleepOrLocked") {
        co_return co_await asleepOrLocked();
    }
    if (method == "fullDiskAccess.granted") {
        co_return JSONValue(services_.capture.permissions &&
                            services_.capture.permissions->fullDiskAccessGranted());
    }
    if (method == "fullDiskAccess.request") {
        co_return fullDiskAccessRequest();
    }
    if (method == "permissions.ensure") {
        co_return ensurePermissions(params);
    }
    if (method == "capture.command") {
        co_return co_await captureCommand(std::move(params));
    }
    if (method == "capture.dispose") {
        co_return captureDispose(params);
    }
    throw PlatformRouterError::unknownMethod(method);
}

// ---- the browser -------------------------------------------------------------------------

QCoro::Task<std::optional<JSONValue>>
NativePlatformRouter::openChrome(std::optional<JSONValue> params) {
    const auto request = decodeParameters<contracts::URLParameters>(params);
    QUrl url;
    const auto scheme = schemeOf(request.url, &url);
    if (!scheme || *scheme != "https" || url.host().toStdString() != chromeWebStoreHost) {
        throw PlatformRouterError::invalidURL();
    }
    if (!services_.workspace->applicationPath(chromeBundleIdentifier)) {
        throw PlatformRouterError::invalidURL();
    }
    platform::workspace::LaunchRequest launch;
    launch.bundleIdentifier = chromeBundleIdentifier;
    launch.urls = {url.toString(QUrl::FullyEncoded).toStdString()};
    auto launched = services_.workspace->launch(std::move(launch));
    co_await launched;
    co_return std::nullopt;
}

QCoro::Task<std::optional<JSONValue>>
NativePlatformRouter::launchChrome(std::optional<JSONValue> params) {
    const auto request = decodeParameters<contracts::BrowserProfileParameters>(params);
    auto& workspace = *services_.workspace;
    if (!workspace.applicationPath(chromeBundleIdentifier)) {
        throw PlatformRouterError::unableToOpenURL();
    }
    if (request.onlyIfClosed.value_or(false) && workspace.isRunning(chromeBundleIdentifier)) {
        co_return JSONValue(false);
    }
    platform::workspace::LaunchRequest launch;
    launch.bundleIdentifier = chromeBundleIdentifier;
    if (auto argument = request.profileArgument()) {
        launch.arguments = {*argument};
    }
    launch.activates = false;
    launch.newInstance = true;
    if (chromeWindowOpening) {
        chromeWindowOpening();
    }
    auto launched = workspace.launch(std::move(launch));
    co_await launched;
    co_return JSONValue(true);
}

QCoro::Task<std::optional<JSONValue>> NativePlatformRouter::showChrome() {
    if (!services_.workspace->applicationPath(chromeBundleIdentifier)) {
        throw PlatformRouterError::unableToOpenURL();
    }
    platform::workspace::LaunchRequest launch;
    launch.bundleIdentifier = chromeBundleIdentifier;
    auto launched = services_.workspace->launch(std::move(launch));
    co_await launched;
    co_return std::nullopt;
}

// ---- tokens and secrets ------------------------------------------------------------------

QCoro::Task<std::optional<JSONValue>>
NativePlatformRouter::vaultSecret(std::optional<JSONValue> params) {
    auto request = decodeParameters<SecretRequest>(params);
    if (!idTokenProvider_) {
        throw PlatformRouterError::authenticationUnavailable();
    }
    auto served = identity::serveVaultSecret(*services_.keychain, &*idTokenProvider_,
                                             request.userId, request.slot, request.value);
    const auto secret = co_await served;
    co_return JSONValue::object({{"value", secret ? JSONValue(*secret) : JSONValue()}});
}

QCoro::Task<std::optional<JSONValue>>
NativePlatformRouter::idToken(std::optional<JSONValue> params) {
    auto request = decodeParameters<IDTokenRequest>(params);
    if (!idTokenProvider_) {
        throw PlatformRouterError::authenticationUnavailable();
    }
    auto asked = (*idTokenProvider_)(request.userId);
    auto token = co_await asked;
    co_return JSONValue::encode(IDTokenResponse{std::move(token)});
}

// ---- addresses and paths -----------------------------------------------------------------

QCoro::Task<std::optional<JSONValue>>
NativePlatformRouter::openExternal(std::optional<JSONValue> params) {
    const auto request = decodeParameters<OpenExternalRequest>(params);
    QUrl url;
    const auto scheme = schemeOf(request.url, &url);
    if (!scheme || (*scheme != "http" && *scheme != "https")) {
        throw PlatformRouterError::invalidURL();
    }
    auto opened = services_.workspace->openURL(url.toString(QUrl::FullyEncoded).toStdString());
    if (!co_await opened) {
        throw PlatformRouterError::unableToOpenURL();
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<JSONValue>>
NativePlatformRouter::openPath(std::optional<JSONValue> params) {
    const auto request = decodeParameters<OpenPathRequest>(params);
    if (request.path.empty() || request.path.front() != '/') {
        throw PlatformRouterError::invalidPath();
    }
    // Only the app's own documents open with their handlers: every other item is shown in the
    // file manager, which runs nothing.
    const auto opening = platform::workspace::pathOpening(request.path, openableFolders_);
    if (!opening) {
        throw PlatformRouterError::unableToOpenPath();
    }
    auto opened = opening->action == platform::workspace::PathOpening::Action::open
                      ? services_.workspace->openFile(opening->real.string())
                      : services_.workspace->reveal(opening->real.string());
    if (!co_await opened) {
        throw PlatformRouterError::unableToOpenPath();
    }
    co_return std::nullopt;
}

// ---- the desktop's state -----------------------------------------------------------------

std::optional<JSONValue> NativePlatformRouter::idleSeconds() const {
    std::optional<double> idle;
    if (services_.input) {
        idle = services_.input->secondsSinceLastInput();
    }
    return JSONValue(idle.value_or(0.0));
}

QCoro::Task<std::optional<JSONValue>> NativePlatformRouter::windowRead() {
    if (!readWindow) {
        co_return std::nullopt;
    }
    auto read = readWindow();
    auto parameters = co_await read;
    if (!parameters) {
        co_return std::nullopt;
    }
    co_return JSONValue::encode(*parameters);
}

QCoro::Task<std::optional<JSONValue>> NativePlatformRouter::asleepOrLocked() {
    std::optional<platform::session::LoginSessionState> state;
    if (services_.loginSession) {
        auto current = services_.loginSession->current();
        state = co_await current;
    }
    if (asleep_) {
        co_return JSONValue(true);
    }
    if (!state) {
        co_return JSONValue(false);
    }
    if (state->screenLocked.value_or(false)) {
        co_return JSONValue(true);
    }
    if (state->onConsole) {
        co_return JSONValue(!*state->onConsole);
    }
    co_return JSONValue(false);
}

std::optional<JSONValue> NativePlatformRouter::fullDiskAccessRequest() {
    // Each request stands on its own: only this request's own attempt can fail it.
    auto* permissions = services_.capture.permissions;
    if (!permissions || permissions->fullDiskAccessGranted()) {
        return std::nullopt;
    }
    if (!permissions->openFullDiskAccessSettings()) {
        throw PlatformRouterError::unableToOpenSettings();
    }
    return std::nullopt;
}

// ---- capture sessions --------------------------------------------------------------------

std::shared_ptr<capture::RecorderService>
NativePlatformRouter::recorder(const std::string& sessionID, bool existingWhileDisabled) {
    if (!captureEnabled) {
        auto live = recorders_.find(sessionID);
        if (existingWhileDisabled && live != recorders_.end()) {
            return live->second;
        }
        throw PlatformRouterError::onboardingIncomplete();
    }
    if (disposedSessionIDs_.count(sessionID)) {
        throw PlatformRouterError::disposedSession();
    }
    if (auto live = recorders_.find(sessionID); live != recorders_.end()) {
        return live->second;
    }
    if (recorders_.size() >= maxSessions) {
        throw PlatformRouterError::tooManySessions(maxSessions);
    }
    std::weak_ptr<RuntimeClient*> link = link_;
    auto onEvent = [link, sessionID](capture::NativeBridgeEvent event) {
        if (auto runtime = link.lock()) {
            (*runtime)->postPlatformEvent(sessionID, std::move(event));
        }
    };
    auto service = std::make_shared<capture::RecorderService>(std::move(onEvent), services_.capture,
                                                              *services_.tap, home_);
    recorders_.emplace(sessionID, service);
    return service;
}

std::optional<JSONValue>
NativePlatformRouter::ensurePermissions(const std::optional<JSONValue>& params) {
    const auto request = decodeParameters<PermissionRequest>(params);
    std::vector<capture::NativeCapturePermission> required;
    for (const auto& name : request.permissions) {
        auto permission = capture::nativeCapturePermission(name);
        if (!permission) {
            throw PlatformRouterError::unknownPermission(name);
        }
        required.push_back(*permission);
    }
    recorder(request.sessionId, false);
    capture::ensureNativeCapturePermissions(*services_.capture.permissions, required, false);
    return std::nullopt;
}

QCoro::Task<std::optional<JSONValue>>
NativePlatformRouter::captureCommand(std::optional<JSONValue> params) {
    auto request = decodeParameters<CaptureRequest>(params);
    // "stop" reaches a live session even while new ones are refused, so the host can always
    // end a recording.
    auto service = recorder(request.sessionId, request.command.type == "stop");
    auto handled = service->handle(std::move(request.command));
    auto result = co_await handled;
    if (!result) {
        co_return std::nullopt;
    }
    auto encoded = encodeOffThread(std::move(*result));
    co_return co_await encoded;
}

std::optional<JSONValue>
NativePlatformRouter::captureDispose(const std::optional<JSONValue>& params) {
    const auto request = decodeParameters<SessionRequest>(params);
    rememberDisposed(request.sessionId);
    auto live = recorders_.find(request.sessionId);
    if (live != recorders_.end()) {
        auto service = std::move(live->second);
        recorders_.erase(live);
        service->dispose();
    }
    return std::nullopt;
}

QCoro::Task<JSONValue>
NativePlatformRouter::encodeOffThread(capture::NativeCaptureCommandResult result) {
    auto submit = [](std::function<void()> work) {
        QThreadPool::globalInstance()->start(std::move(work));
    };
    OffThread<JSONValue> encoded(submit, home_, [result = std::move(result)] {
        return JSONValue::fromJSON(capture::encodeResult(result));
    });
    co_return co_await encoded;
}

} // namespace torvane::runtime
