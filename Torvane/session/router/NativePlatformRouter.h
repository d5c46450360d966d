#pragma once
// Answers the runtime host's platform requests: the host cannot touch the desktop, so it asks
// the app through "platform.request" lines, and the handler the session installs on the
// RuntimeClient hands each to handle(). Fifteen methods: opening the browser, URLs and paths,
// ID tokens and per-user secrets, the front window, the idle, sleep and lock state, Full Disk
// Access, and the capture sessions with their permission check.
//
// GUI thread only; the router writes no log lines and reports no analytics. Capture events
// go back to the host from the recorders' threads.

#include "Torvane/capture/InputEventTap.h"
#include "Torvane/capture/RecorderService.h"
#include "Torvane/contracts/JustInTimeRecords.h"
#include "Torvane/identity/KeychainStore.h"
#include "Torvane/identity/VaultSecretRequest.h"
#include "Torvane/runtime/JSONValue.h"
#include "Torvane/runtime/MainThreadHandoff.h"
#include "Torvane/runtime/RuntimeClient.h"
#include "Torvane/session/router/PlatformRouterError.h"
#include "Torvane/session/router/RouterServices.h"
#include "platform/session/LoginSession.h"
#include "platform/workspace/Workspace.h"

#include <QObject>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <set>
#include <string>
#include <vector>

namespace torvane::runtime {

class NativePlatformRouter : public QObject {
public:
    // What the router works with.
    using Services = RouterServices;

    using ReadWindow = std::function<QCoro::Task<std::optional<contracts::JustInTimeParameters>>()>;

    // The browser's bundle identifier and the one host "browser.openChrome" opens.
    static constexpr const char* chromeBundleIdentifier = "com.google.Chrome";
    static constexpr const char* chromeWebStoreHost = "chromewebstore.google.com";

    NativePlatformRouter(RuntimeClient& runtime, Services services, QObject* parent = nullptr);
    ~NativePlatformRouter() override;

    // One platform request: its result (none: the response has no "result"), or a failure
    // whose text the host receives.
    QCoro::Task<std::optional<JSONValue>> handle(std::string method,
                                                 std::optional<JSONValue> params);

    void setIDTokenProvider(identity::IDTokenProvider provider);
    // The folders whose documents and folders "openPath" opens with their default handler (the
    // app's data folders); anything else it shows in the file manager.
    void setOpenableFolders(std::vector<std::filesystem::path> folders);
    const std::vector<std::filesystem::path>& openableFolders() const { return openableFolders_; }
    // The desktop's workspace, which the settings also use to show folders.
    platform::workspace::Workspace* workspace() const { return services_.workspace.get(); }

    // Forgets every capture session, the disposed ones included (at each start-up).
    void reset();
    // Ends every capture session and refuses their ids from now on.
    void dispose();

    // Each capture session has its own recorder and threads, and the ids are the host's to
    // choose: past these many live sessions a new id is refused, and past these many disposed
    // ids the oldest is forgotten.
    static constexpr std::size_t maxSessions = 16;
    static constexpr std::size_t maxDisposedSessionIDs = 1024;

    // Capture sessions may be made (the user finished setting up).
    bool captureEnabled = false;
    // Told just before the router launches the browser.
    std::function<void()> chromeWindowOpening;
    // Reads the front window for "window.read".
    ReadWindow readWindow;

    // The live capture sessions and the refused ids (tests and diagnostics).
    std::vector<std::string> sessionIDs() const;
    bool isDisposed(const std::string& sessionID) const;

private:
    QCoro::Task<std::optional<JSONValue>> openChrome(std::optional<JSONValue> params);
    QCoro::Task<std::optional<JSONValue>> launchChrome(std::optional<JSONValue> params);
    QCoro::Task<std::optional<JSONValue>> showChrome();
    QCoro::Task<std::optional<JSONValue>> vaultSecret(std::optional<JSONValue> params);
    QCoro::Task<std::optional<JSONValue>> idToken(std::optional<JSONValue> params);
    QCoro::Task<std::optional<JSONValue>> openExternal(std::optional<JSONValue> params);
    QCoro::Task<std::optional<JSONValue>> openPath(std::optional<JSONValue> params);
    std::optional<JSONValue> idleSeconds() const;
    QCoro::Task<std::optional<JSONValue>> windowRead();
    QCoro::Task<std::optional<JSONValue>> asleepOrLocked();
    std::optional<JSONValue> fullDiskAccessRequest();
    std::optional<JSONValue> ensurePermissions(const std::optional<JSONValue>& params);
    QCoro::Task<std::optional<JSONValue>> captureCommand(std::optional<JSONValue> params);
    std::optional<JSONValue> captureDispose(const std::optional<JSONValue>& params);

    // The session of an id, made on first use. `existingWhileDisabled` lets a command reach a
    // live session while new sessions are refused.
    std::shared_ptr<capture::RecorderService> recorder(const std::string& sessionID,
                                                       bool existingWhileDisabled);
    void rememberDisposed(const std::string& sessionID);
    // A result off the GUI thread (large snapshots and screenshots).
    QCoro::Task<JSONValue> encodeOffThread(capture::NativeCaptureCommandResult result);

    RuntimeClient& runtime_;
    Services services_;
    std::shared_ptr<MainThreadHandoff> home_;
    // Held by the capture events on their way, so an event of a router that has gone is
    // dropped.
    std::shared_ptr<RuntimeClient*> link_;
    std::optional<identity::IDTokenProvider> idTokenProvider_;
    std::vector<std::filesystem::path> openableFolders_;
    // A command that awaits its session holds it until it ends, disposed or not.
    std::map<std::string, std::shared_ptr<capture::RecorderService>> recorders_;
    std::set<std::string> disposedSessionIDs_;
    std::deque<std::string> disposedOrder_; // the same ids, oldest first
    bool asleep_ = false;
};

} // namespace torvane::runtime
