#pragma once
// The app's one mirror of the user's Google Workspace connection as the runtime host keeps it:
// the account and its state, which services the runtime may read and change, each service's
// sync status, and which authorizations the user started in the browser and has not finished.
// Every workspace request of the app goes through here, and the host's "workspace.updated"
// events land here.
//
// An authorization ends only by the host's word: an event that shows the grant, the check
// ("workspace.authorization") that such an event starts while anything is still marked, a
// later request answered "connected", a disconnect (the grant marks) or a reset. Nothing polls.
//
// Freshness: reset() raises `generation`; every reply, of a load, a check or a write, is
// dropped when the generation changed while it was awaited, so one user's answer never lands
// in the next user's settings; and an event is taken after a reset only once the host has
// answered the change of session (runtime::SessionFence), so the previous user's update on its
// way is dropped too.
//
// Besides the model's fields it offers what the workspace section and the reconnect prompt show
// and the user actions they run. GUI thread only.

#include "Torvane/contracts/WorkspaceRecords.h"
#include "Torvane/core/AppTask.h"
#include "Torvane/identity/NativeAnalytics.h"
#include "Torvane/kit/KeyedRowsModel.h"
#include "Torvane/runtime/RuntimeClient.h"
#include "Torvane/runtime/RuntimeEvent.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace torvane::settings {

class WorkspaceSettingsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The session owns the one workspace model.")
    Q_PROPERTY(bool hasSnapshot READ hasSnapshot NOTIFY workspaceChanged)
    // "connected", "disconnected", "reconnect_required"; empty without a snapshot.
    Q_PROPERTY(QString state READ stateText NOTIFY workspaceChanged)
    Q_PROPERTY(QString email READ emailText NOTIFY workspaceChanged)
    Q_PROPERTY(
        bool authorizationPending READ authorizationPending NOTIFY authorizationPendingChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    // Empty when there is no error.
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY errorMessageChanged)
    Q_PROPERTY(QString workspaceStatus READ workspaceStatus NOTIFY statusChanged)
    Q_PROPERTY(QString connectTitle READ connectTitle NOTIFY authorizationPendingChanged)
    // Whether the Home window's reconnect sheet is called for.
    Q_PROPERTY(bool reconnectRequired READ reconnectRequired NOTIFY reconnectRequiredChanged)
    Q_PROPERTY(QString reconnectMessage READ reconnectMessage NOTIFY workspaceChanged)
    // The access grid's rows, Gmail, Drive & Docs, Calendar: {"observer", "title", "readGranted",
    // "writeGranted", "readPending", "writePending", "status", "statusIsError"}.
    Q_PROPERTY(torvane::kit::KeyedRowsModel* services READ services CONSTANT)

public:
    WorkspaceSettingsModel(
        runtime::RuntimeClient& runtime,
        identity::NativeAnalytics& analytics = identity::NativeAnalytics::shared(),
        QObject* parent = nullptr);

    static constexpr const char* surface = "settings";

    const std::optional<contracts::WorkspaceSnapshot>& workspace() const { return workspace_; }
    bool hasSnapshot() const { return workspace_.has_value(); }
    bool authorizationPending() const { return authorizationPending_; }
    const std::set<contracts::WorkspaceObserver>& pendingReadGrants() const {
        return pendingReadGrants_;
    }
    const std::set<contracts::WorkspaceWriteGrant>& pendingWriteGrants() const {
        return pendingWriteGrants_;
    }
    bool isLoading() const { return isLoading_; }
    const std::optional<std::string>& errorMessage() const { return errorMessage_; }
    std::int64_t generation() const { return generation_; }
    identity::NativeAnalytics& analytics() const { return analytics_; }

    // Takes "workspace.updated"; every other event is ignored.
    void apply(const runtime::RuntimeEvent& event);
    // Forgets everything of the signed-in user; replies still on their way are dropped.
    void reset();
    // Fetches the snapshot; does nothing while another call of the model is in flight.
    identity::AppTask<void> load();
    // Asks for read access to one service, or for the whole account without one.
    identity::AppTask<void> connect(std::optional<contracts::WorkspaceObserver> observer);
    identity::AppTask<void> authorizeWrite(contracts::WorkspaceWriteGrant grant);
    identity::AppTask<void> disconnect();
    identity::AppTask<void> sync();

    // ---- what the views show ----
    QString stateText() const;
    QString emailText() const;
    QString errorMessageText() const {
        return errorMessage_ ? QString::fromStdString(*errorMessage_) : QString();
    }
    QString workspaceStatus() const;
    QString connectTitle() const;
    bool reconnectRequired() const;
    QString reconnectMessage() const;
    kit::KeyedRowsModel* services() const { return services_.get(); }

    // A service's read access: listed for reading, or for writing (which implies reading).
    static bool readGranted(const contracts::WorkspaceSnapshot& snapshot,
                            contracts::WorkspaceObserver observer);
    static bool writeGranted(const contracts::WorkspaceSnapshot& snapshot,
                             contracts::WorkspaceObserver observer);
    static contracts::WorkspaceWriteGrant writeGrant(contracts::WorkspaceObserver observer);
    // "Ready to sync", the last sync's error, or "Last synced " and its time (the text as
    // given when it is no timestamp), for a service's status.
    static QString observerStatus(const std::optional<contracts::WorkspaceObserverStatus>& status);

    // ---- the user's actions (each an analytics action of the settings surface) ----
    Q_INVOKABLE void appeared();
    Q_INVOKABLE void syncAll();
    Q_INVOKABLE void disconnectAccount();
    // The whole account again; from the section ("connect") or the reconnect sheet
    // ("reconnect").
    Q_INVOKABLE void reconnect(bool fromSheet = false);
    Q_INVOKABLE void notNow();
    // A View cell's "Allow": read access to the service of that JSON value.
    Q_INVOKABLE void allowRead(const QString& observer);
    // An Edit cell's "Allow": write access, without an action of its own.
    Q_INVOKABLE void allowWrite(const QString& observer);

signals:
    void workspaceChanged();
    void authorizationPendingChanged();
    void isLoadingChanged();
    void errorMessageChanged();
    void statusChanged();
    void reconnectRequiredChanged();

private:
    identity::AppTask<void> replaceWorkspace(bool disconnecting);
    // One call as a busy step of the model: loading shown and the last error cleared while it
    // runs; its reply reaches `apply` only for the user who asked (never one signed in after a
    // reset), and a failure becomes the error message.
    template <typename Call, typename Apply>
    identity::AppTask<void> step(Call makeCall, Apply apply);
    identity::AppTask<void> checkAuthorization();

    void setWorkspace(std::optional<contracts::WorkspaceSnapshot> snapshot);
    void setAuthorizationPending(bool pending);
    void setIsLoading(bool loading);
    void setErrorMessage(std::optional<std::string> message);
    void setPendingReadGrants(std::set<contracts::WorkspaceObserver> grants);
    void setPendingWriteGrants(std::set<contracts::WorkspaceWriteGrant> grants);
    void refreshServices();

    runtime::RuntimeClient& runtime_;
    identity::NativeAnalytics& analytics_;
    std::int64_t generation_ = 0;
    std::optional<runtime::SessionFence::Mark> resetMark_;
    std::optional<contracts::WorkspaceSnapshot> workspace_;
    bool authorizationPending_ = false;
    std::set<contracts::WorkspaceObserver> pendingReadGrants_;
    std::set<contracts::WorkspaceWriteGrant> pendingWriteGrants_;
    bool isLoading_ = false;
    std::optional<std::string> errorMessage_;
    std::unique_ptr<kit::KeyedRowsModel> services_;
};

} // namespace torvane::settings
