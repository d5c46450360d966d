#pragma once
// The app's mirror of the runtime's synced folders: the folders and files the user chose for
// the runtime to keep a read-only copy of, with their progress, and the app folder where the
// runtime saves files for the user. It fetches the host's snapshot, adopts the snapshots the
// host pushes ("syncedFolders.updated"), sends additions, removals and deletion confirmations,
// shows an item in the file manager and opens the app folder.
//
// Order of outcomes, without locks: `generation` (raised only by reset()) drops every reply of
// a request started before a reset; `revision` (raised by every applied event, every applied
// write result and reset()) drops a load's reply when something newer arrived meanwhile. After a
// reset an event is taken only once the host has answered the change of session
// (runtime::SessionFence): the previous user's update on its way is dropped.
//
// The app folder is a path the host names: it is opened only when it is, links resolved, a
// folder inside the app's own data folders; it is created only there, and shown through the
// file manager, so a host cannot make the app create or open anything elsewhere.
//
// GUI thread only.

#include "Torvane/contracts/SyncedFolderRecords.h"
#include "Torvane/core/AppTask.h"
#include "Torvane/identity/NativeAnalytics.h"
#include "Torvane/kit/KeyedRowsModel.h"
#include "Torvane/runtime/RuntimeClient.h"
#include "Torvane/runtime/RuntimeEvent.h"
#include "platform/workspace/Workspace.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace torvane::settings {

class SyncedFoldersModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The session owns the one synced-folders model.")
    Q_PROPERTY(bool hasSnapshot READ hasSnapshot NOTIFY snapshotChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY isSavingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY errorMessageChanged)
    // One row per synced item, in the host's order: {"id", "name", "path", "shortPath",
    // "symbol" ("folder" or "doc", by the item's kind), "status", "statusIsError", "error",
    // "deletionPrompt" (empty when nothing is pending)}.
    Q_PROPERTY(torvane::kit::KeyedRowsModel* folders READ folders CONSTANT)
    Q_PROPERTY(QString appFolderPath READ appFolderPath NOTIFY snapshotChanged)
    Q_PROPERTY(QString appFolderDetail READ appFolderDetail NOTIFY snapshotChanged)
    Q_PROPERTY(bool appFolderHasError READ appFolderHasError NOTIFY snapshotChanged)
    // Whether the open panel of "Add…" is up.
    Q_PROPERTY(bool isChoosing READ isChoosing NOTIFY isChoosingChanged)

public:
    struct Services {
        // Shows items and folders; none shows nothing.
        platform::workspace::Workspace* workspace = nullptr;
        // The app's own data folders: the only places the app folder may be.
        std::function<std::vector<std::filesystem::path>()> dataFolders;
        // "Now", for the rows' relative times.
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
        identity::NativeAnalytics* analytics = nullptr;
    };

    static constexpr const char* goneText =
        "That can’t be found anymore. Choose or drop a folder or file.";

    SyncedFoldersModel(runtime::RuntimeClient& runtime, Services services,
                       QObject* parent = nullptr);
    ~SyncedFoldersModel() override;

    const std::optional<contracts::SyncedFoldersSnapshot>& snapshot() const { return snapshot_; }
    bool hasSnapshot() const { return snapshot_.has_value(); }
    bool isLoading() const { return isLoading_; }
    bool isSaving() const { return isSaving_; }
    const std::optional<std::string>& errorMessage() const { return errorMessage_; }
    std::int64_t generation() const { return generation_; }
    std::int64_t revision() const { return revision_; }
    identity::NativeAnalytics& analytics() const;

    // Takes "syncedFolders.updated": the revision rises, then its snapshot is adopted.
    void apply(const runtime::RuntimeEvent& event);
    void reset();
    identity::AppTask<void> load();
    // Adds the items of these file URLs that exist, links resolved; none left: the error.
    identity::AppTask<void> add(std::vector<QUrl> urls);
    identity::AppTask<void> remove(contracts::SyncedFolder folder);
    identity::AppTask<void> confirmDeletions(contracts::SyncedFolder folder);
    // Shows the item in the file manager.
    void reveal(const std::string& path);
    // Shows the app folder when it is a folder inside the app's data folders (made there when
    // missing); anything else is left alone.
    void openAppFolder();
    Q_INVOKABLE void clearError();

    // ---- for views ----
    kit::KeyedRowsModel* folders() const { return folders_.get(); }
    QString errorMessageText() const {
        return errorMessage_ ? QString::fromStdString(*errorMessage_) : QString();
    }
    QString appFolderPath() const;
    QString appFolderDetail() const;
    bool appFolderHasError() const { return snapshot_ && snapshot_->appFolder.error; }
    bool isChoosing() const { return isChoosing_; }
    // A path with the home folder written "~".
    static QString abbreviated(const QString& path);

    // The user's actions, each an analytics action of the settings surface.
    Q_INVOKABLE void appeared() { load(); }
    Q_INVOKABLE void retry();
    // "Add…": the open panel, whose choice goes to addChosen().
    Q_INVOKABLE void chooseToAdd();
    // The open panel's choice (file URLs), outside any action.
    Q_INVOKABLE void addChosen(const QList<QUrl>& urls);
    Q_INVOKABLE void drop(const QList<QUrl>& urls);
    Q_INVOKABLE void confirmDeletionsOf(const QString& id);
    Q_INVOKABLE void revealFolder(const QString& id);
    Q_INVOKABLE void removeFolder(const QString& id);
    Q_INVOKABLE void openAppFolderAction();

signals:
    void snapshotChanged();
    void isLoadingChanged();
    void isSavingChanged();
    void errorMessageChanged();
    void isChoosingChanged();

private:
    using WriteCall = std::function<QCoro::Task<contracts::SyncedFoldersSnapshot>()>;
    identity::AppTask<void> save(WriteCall call);
    std::optional<contracts::SyncedFolder> folderWithID(const QString& id) const;
    void relist();

    void setSnapshot(std::optional<contracts::SyncedFoldersSnapshot> snapshot);
    void setIsLoading(bool loading);
    void setIsSaving(bool saving);
    void setErrorMessage(std::optional<std::string> message);

    runtime::RuntimeClient& runtime_;
    Services services_;
    std::int64_t generation_ = 0;
    std::optional<runtime::SessionFence::Mark> resetMark_;
    std::int64_t revision_ = 0;
    std::optional<contracts::SyncedFoldersSnapshot> snapshot_;
    bool isLoading_ = false;
    bool isSaving_ = false;
    bool isChoosing_ = false;
    std::optional<std::string> errorMessage_;
    std::unique_ptr<kit::KeyedRowsModel> folders_;
};

} // namespace torvane::settings
