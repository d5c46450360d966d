#include "Torvane/settings/sections/WorkspaceSettingsModel.h"

#include "Torvane/messages/TimeText.h"
#include "Torvane/messages/Timestamp.h"
#include "Torvane/runtime/ModelCall.h"
#include "Torvane/runtime/RuntimeCalls.h"
#include "Torvane/runtime/RuntimeErrors.h"

#include <QDateTime>
#include <QLocale>
#include <QPointer>
#include <QThread>
#include <algorithm>
#include <array>

namespace torvane::settings {

using contracts::WorkspaceConnectResult;
using contracts::WorkspaceConnectState;
using contracts::WorkspaceObserver;
using contracts::WorkspaceSnapshot;
using contracts::WorkspaceState;
using contracts::WorkspaceWriteGrant;

namespace {

// The services in the order the grid shows them.
constexpr std::array<WorkspaceObserver, 3> displayOrder{
    WorkspaceObserver::gmail, WorkspaceObserver::drive, WorkspaceObserver::calendar};

template <class T>
bool lists(const std::vector<T>& values, T value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

QString lastSyncedTime(const std::string& text) {
    const auto at = messages::parseTimestamp(text);
    if (!at) {
        return QString::fromStdString(text);
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(at->time_since_epoch());
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms.count()).toLocalTime();
    const QLocale locale;
    return locale.toString(local.date(), QStringLiteral("MMM d, yyyy")) + QStringLiteral(" at ") +
           messages::timeOfDayText(local.time(), locale);
}

} // namespace

WorkspaceSettingsModel::WorkspaceSettingsModel(runtime::RuntimeClient& runtime,
                                               identity::NativeAnalytics& analytics,
                                               QObject* parent)
    : QObject(parent)
    , runtime_(runtime)
    , analytics_(analytics)
    , services_(std::make_unique<kit::KeyedRowsModel>(
          QList<QByteArray>{"observer", "title", "readGranted", "writeGranted", "readPending",
                            "writePending", "status", "statusIsError"},
          QStringLiteral("observer"))) {
    refreshServices();
}

// ---- events and reset ----------------------------------------------------------------------

void WorkspaceSettingsModel::apply(const runtime::RuntimeEvent& event) {
    const auto* updated = std::get_if<runtime::RuntimeEvent::WorkspaceUpdated>(&event.payload());
    if (!updated || !runtime_.sessionFence().admits(resetMark_)) {
        return;
    }
    const WorkspaceSnapshot& snapshot = updated->snapshot;
    setWorkspace(snapshot);
    if (snapshot.state == WorkspaceState::connected) {
        setAuthorizationPending(false);
    }
    if (!pendingReadGrants_.empty()) {
        auto remaining = pendingReadGrants_;
        std::erase_if(remaining,
                      [&](WorkspaceObserver o) { return lists(snapshot.readGrants, o); });
        setPendingReadGrants(std::move(remaining));
    }
    if (!pendingWriteGrants_.empty()) {
        auto remaining = pendingWriteGrants_;
        std::erase_if(remaining,
                      [&](WorkspaceWriteGrant g) { return lists(snapshot.writeGrants, g); });
        setPendingWriteGrants(std::move(remaining));
    }
    if (authorizationPending_ || !pendingReadGrants_.empty() || !pendingWriteGrants_.empty()) {
        checkAuthorization();
    }
}

void WorkspaceSettingsModel::reset() {
    ++generation_;
    resetMark_ = runtime_.sessionFence().mark();
    setWorkspace(std::nullopt);
    setAuthorizationPending(false);
    setPendingReadGrants({});
    setPendingWriteGrants({});
    setIsLoading(false);
    setErrorMessage(std::nullopt);
}

// ---- calls ----------------------------------------------------------------------------------

template <typename Call, typename Apply>
identity::AppTask<void> WorkspaceSettingsModel::step(Call makeCall, Apply apply) {
    QPointer<WorkspaceSettingsModel> self(this);
    const auto g = generation_;
    setIsLoading(true);
    setErrorMessage(std::nullopt);
    using Reply = std::remove_cvref_t<identity::detail::AwaitResult<decltype(makeCall())>>;
    auto call = runtime::modelCall<Reply>(std::move(makeCall));
    auto [reply, failure] = co_await call;
    // A reply to the user who asked, never to the one signed in after a reset.
    if (!self || g != self->generation_) {
        co_return;
    }
    if (failure) {
        self->setErrorMessage(failure);
    } else {
        apply(*self, std::move(*reply));
    }
    self->setIsLoading(false);
}

identity::AppTask<void> WorkspaceSettingsModel::load() {
    if (isLoading_) {
        co_return;
    }
    co_await step([this] { return runtime::RuntimeCalls::workspaceSnapshot(runtime_); },
                  [](WorkspaceSettingsModel& m, std::optional<WorkspaceSnapshot> reply) {
                      m.setWorkspace(std::move(reply));
                  });
}

identity::AppTask<void>
WorkspaceSettingsModel::connect(std::optional<contracts::WorkspaceObserver> observer) {
    return step(
        [this, observer] {
            return runtime::RuntimeCalls::workspaceConnect(
                runtime_, contracts::WorkspaceConnectParameters{observer});
        },
        [observer](WorkspaceSettingsModel& m, WorkspaceConnectResult reply) {
            m.setWorkspace(reply.snapshot);
            const bool started = reply.state == WorkspaceConnectState::authorizationStarted;
            if (!observer) {
                m.setAuthorizationPending(started);
                return;
            }
            auto marks = m.pendingReadGrants_;
            if (started) {
                marks.insert(*observer);
            } else {
                marks.erase(*observer);
            }
            m.setPendingReadGrants(std::move(marks));
        });
}

identity::AppTask<void>
WorkspaceSettingsModel::authorizeWrite(contracts::WorkspaceWriteGrant grant) {
    return step(
        [this, grant] {
            return runtime::RuntimeCalls::workspaceAuthorizeWrite(
                runtime_, contracts::WorkspaceWriteGrantParameters{grant});
        },
        [grant](WorkspaceSettingsModel& m, WorkspaceConnectResult reply) {
            m.setWorkspace(reply.snapshot);
            auto marks = m.pendingWriteGrants_;
            if (reply.state == WorkspaceConnectState::authorizationStarted) {
                marks.insert(grant);
            } else {
                marks.erase(grant);
            }
            m.setPendingWriteGrants(std::move(marks));
        });
}

identity::AppTask<void> WorkspaceSettingsModel::disconnect() {
    setPendingReadGrants({});
    setPendingWriteGrants({});
    return replaceWorkspace(true);
}

identity::AppTask<void> WorkspaceSettingsModel::sync() {
    return replaceWorkspace(false);
}

identity::AppTask<void> WorkspaceSettingsModel::replaceWorkspace(bool disconnecting) {
    return step(
        [this, disconnecting] {
            return disconnecting ? runtime::RuntimeCalls::workspaceDisconnect(runtime_)
                                 : runtime::RuntimeCalls::workspaceSync(runtime_);
        },
        [](WorkspaceSettingsModel& m, std::optional<WorkspaceSnapshot> reply) {
            m.setWorkspace(std::move(reply));
        });
}

identity::AppTask<void> WorkspaceSettingsModel::checkAuthorization() {
    QPointer<WorkspaceSettingsModel> self(this);
    const auto g = generation_;
    std::optional<runtime::WorkspaceAuthorization> reply;
    try {
        auto call = runtime::RuntimeCalls::workspaceAuthorization(runtime_);
        reply = co_await call;
    } catch (...) {
        co_return; // silent: the next event asks again while anything is marked
    }
    if (!self || g != self->generation_ || !reply || reply->pending) {
        co_return;
    }
    self->setAuthorizationPending(false);
    self->setPendingReadGrants({});
    self->setPendingWriteGrants({});
    if (reply->error) {
        self->setErrorMessage(reply->error);
    }
}

// ---- what the views show -------------------------------------------------------------------

QString WorkspaceSettingsModel::stateText() const {
    return workspace_ ? QString::fromUtf8(contracts::jsonString(workspace_->state)) : QString();
}

QString WorkspaceSettingsModel::emailText() const {
    return workspace_ && workspace_->email ? QString::fromStdString(*workspace_->email) : QString();
}

QString WorkspaceSettingsModel::workspaceStatus() const {
    if (authorizationPending_) {
        return QStringLiteral("Waiting for authorization");
    }
    if (!workspace_) {
        return QStringLiteral("Not connected");
    }
    switch (workspace_->state) {
    case WorkspaceState::connected:
        return QStringLiteral("Connected");
    case WorkspaceState::reconnectRequired:
        return QStringLiteral("Reconnect needed");
    case WorkspaceState::disconnected:
        break;
    }
    return QStringLiteral("Not connected");
}

QString WorkspaceSettingsModel::connectTitle() const {
    return authorizationPending_ ? QStringLiteral("Finish in Browser")
                                 : QStringLiteral("Reconnect Google Workspace");
}

bool WorkspaceSettingsModel::reconnectRequired() const {
    return workspace_ && workspace_->state == WorkspaceState::reconnectRequired;
}

QString WorkspaceSettingsModel::reconnectMessage() const {
    QString text = QStringLiteral("Google access");
    if (workspace_ && workspace_->email) {
        text += QStringLiteral(" for ") + QString::fromStdString(*workspace_->email);
    }
    return text +
           QStringLiteral(" expired or was revoked, so Gmail, Drive, and Calendar aren't syncing.");
}

WorkspaceWriteGrant WorkspaceSettingsModel::writeGrant(WorkspaceObserver observer) {
    switch (observer) {
    case WorkspaceObserver::gmail:
        return WorkspaceWriteGrant::gmail;
    case WorkspaceObserver::drive:
        return WorkspaceWriteGrant::driveSuite;
    case WorkspaceObserver::calendar:
        break;
    }
    return WorkspaceWriteGrant::calendar;
}

bool WorkspaceSettingsModel::readGranted(const WorkspaceSnapshot& snapshot,
                                         WorkspaceObserver observer) {
    return lists(snapshot.readGrants, observer) || writeGranted(snapshot, observer);
}

bool WorkspaceSettingsModel::writeGranted(const WorkspaceSnapshot& snapshot,
                                          WorkspaceObserver observer) {
    return lists(snapshot.writeGrants, writeGrant(observer));
}

QString WorkspaceSettingsModel::observerStatus(
    const std::optional<contracts::WorkspaceObserverStatus>& status) {
    if (!status) {
        return QStringLiteral("Ready to sync");
    }
    if (status->lastSyncError) {
        return QString::fromStdString(*status->lastSyncError);
    }
    if (status->lastSyncAt) {
        return QStringLiteral("Last synced ") + lastSyncedTime(*status->lastSyncAt);
    }
    return QStringLiteral("Ready to sync");
}

void WorkspaceSettingsModel::refreshServices() {
    QList<QVariantMap> rows;
    for (const auto observer : displayOrder) {
        const std::string key(contracts::jsonString(observer));
        std::optional<contracts::WorkspaceObserverStatus> status;
        bool read = false;
        bool write = false;
        if (workspace_) {
            if (auto it = workspace_->observers.find(key); it != workspace_->observers.end()) {
                status = it->second;
            }
            read = readGranted(*workspace_, observer);
            write = writeGranted(*workspace_, observer);
        }
        rows.append(QVariantMap{
            {QStringLiteral("observer"), QString::fromStdString(key)},
            {QStringLiteral("title"), QString::fromUtf8(contracts::title(observer))},
            {QStringLiteral("readGranted"), read},
            {QStringLiteral("writeGranted"), write},
            {QStringLiteral("readPending"), pendingReadGrants_.contains(observer)},
            {QStringLiteral("writePending"), pendingWriteGrants_.contains(writeGrant(observer))},
            {QStringLiteral("status"), observerStatus(status)},
            {QStringLiteral("statusIsError"), status && status->lastSyncError.has_value()},
        });
    }
    services_->update(std::move(rows));
}

// ---- the user's actions --------------------------------------------------------------------

void WorkspaceSettingsModel::appeared() {
    load();
}

void WorkspaceSettingsModel::syncAll() {
    QPointer<WorkspaceSettingsModel> self(this);
    analytics_.action("WorkspaceSettingsView.sync_all", surface, {}, [self] {
        self->analytics_.task([self]() -> identity::AppTask<void> {
            if (self) {
                auto running = self->sync();
                co_await running;
            }
        });
    });
}

void WorkspaceSettingsModel::disconnectAccount() {
    QPointer<WorkspaceSettingsModel> self(this);
    analytics_.action("WorkspaceSettingsView.disconnect", surface, {}, [self] {
        self->analytics_.task([self]() -> identity::AppTask<void> {
            if (self) {
                auto running = self->disconnect();
                co_await running;
            }
        });
    });
}

void WorkspaceSettingsModel::reconnect(bool fromSheet) {
    QPointer<WorkspaceSettingsModel> self(this);
    const char* control =
        fromSheet ? "WorkspaceSettingsView.reconnect" : "WorkspaceSettingsView.connect";
    analytics_.action(control, surface, {}, [self] {
        self->analytics_.task([self]() -> identity::AppTask<void> {
            if (self) {
                auto running = self->connect(std::nullopt);
                co_await running;
            }
        });
    });
}

void WorkspaceSettingsModel::notNow() {
    analytics_.action("WorkspaceSettingsView.not_now", surface, {}, [] {});
}

void WorkspaceSettingsModel::allowRead(const QString& observer) {
    const auto service = contracts::enumValue<WorkspaceObserver>(observer.toStdString());
    if (!service) {
        return;
    }
    QPointer<WorkspaceSettingsModel> self(this);
    analytics_.action("WorkspaceSettingsView.connect", surface,
                      {{"connector", observer.toStdString()}}, [self, s = *service] {
                          self->analytics_.task([self, s]() -> identity::AppTask<void> {
                              if (self) {
                                  auto running = self->connect(s);
                                  co_await running;
                              }
                          });
                      });
}

void WorkspaceSettingsModel::allowWrite(const QString& observer) {
    const auto service = contracts::enumValue<WorkspaceObserver>(observer.toStdString());
    if (service) {
        authorizeWrite(writeGrant(*service));
    }
}

// ---- setters that notify only on a change --------------------------------------------------

void WorkspaceSettingsModel::setWorkspace(std::optional<WorkspaceSnapshot> snapshot) {
    if (snapshot == workspace_) {
        return;
    }
    const QString status = workspaceStatus();
    const bool reconnect = reconnectRequired();
    workspace_ = std::move(snapshot);
    emit workspaceChanged();
    if (workspaceStatus() != status) {
        emit statusChanged();
    }
    if (reconnectRequired() != reconnect) {
        emit reconnectRequiredChanged();
    }
    refreshServices();
}

void WorkspaceSettingsModel::setAuthorizationPending(bool pending) {
    if (pending == authorizationPending_) {
        return;
    }
    const QString status = workspaceStatus();
    authorizationPending_ = pending;
    emit authorizationPendingChanged();
    if (workspaceStatus() != status) {
        emit statusChanged();
    }
}

void WorkspaceSettingsModel::setIsLoading(bool loading) {
    if (loading != isLoading_) {
        isLoading_ = loading;
        emit isLoadingChanged();
    }
}

void WorkspaceSettingsModel::setErrorMessage(std::optional<std::string> message) {
    if (message != errorMessage_) {
        errorMessage_ = std::move(message);
        emit errorMessageChanged();
    }
}

void WorkspaceSettingsModel::setPendingReadGrants(std::set<WorkspaceObserver> grants) {
    if (grants != pendingReadGrants_) {
        pendingReadGrants_ = std::move(grants);
        refreshServices();
    }
}

void WorkspaceSettingsModel::setPendingWriteGrants(std::set<WorkspaceWriteGrant> grants) {
    if (grants != pendingWriteGrants_) {
        pendingWriteGrants_ = std::move(grants);
        refreshServices();
    }
}

} // namespace torvane::settings

#include "moc_WorkspaceSettingsModel.cpp" // NOLINT(bugprone-suspicious-include)
