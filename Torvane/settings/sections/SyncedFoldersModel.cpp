#include "Torvane/settings/sections/SyncedFoldersModel.h"

#include "Torvane/runtime/ModelCall.h"
#include "Torvane/runtime/RuntimeCalls.h"
#include "Torvane/runtime/RuntimeErrors.h"
#include "Torvane/settings/sections/SyncedFolderChooser.h"
#include "Torvane/settings/sections/SyncedFolderText.h"
#include "platform/workspace/PathOpening.h"

#include <QDir>
#include <QFileDialog>
#include <QPointer>

namespace torvane::settings {

using contracts::SyncedFolder;
using contracts::SyncedFoldersSnapshot;
namespace fs = std::filesystem;

namespace {

bool isInside(const fs::path& path, const fs::path& folder) {
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (f->empty()) {
            continue;
        }
        if (p == path.end() || *p != *f) {
            return false;
        }
    }
    return true;
}

// The folder's place with every link of the part that exists resolved, when that lies inside
// one of the data folders; none for anything elsewhere.
std::optional<fs::path> insideDataFolders(const fs::path& path,
                                          const std::vector<fs::path>& dataFolders) {
    std::error_code ec;
    const fs::path real = fs::weakly_canonical(path, ec);
    if (ec) {
        return std::nullopt;
    }
    for (const auto& folder : dataFolders) {
        const fs::path root = fs::weakly_canonical(folder, ec);
        if (!ec && !root.empty() && isInside(real, root)) {
            return real;
        }
    }
    return std::nullopt;
}

identity::AppTask<void> show(platform::workspace::Workspace* workspace, std::string path,
                             bool folder) {
    // Whether the file manager could show it is not reported.
    if (folder) {
        co_await workspace->showFolder(std::move(path));
    } else {
        co_await workspace->reveal(std::move(path));
    }
}

} // namespace

SyncedFoldersModel::SyncedFoldersModel(runtime::RuntimeClient& runtime, Services services,
                                       QObject* parent)
    : QObject(parent)
    , runtime_(runtime)
    , services_(std::move(services))
    , folders_(std::make_unique<kit::KeyedRowsModel>(
          QList<QByteArray>{"id", "name", "path", "shortPath", "symbol", "status", "statusIsError",
                            "error", "deletionPrompt"})) {}

SyncedFoldersModel::~SyncedFoldersModel() = default;

identity::NativeAnalytics& SyncedFoldersModel::analytics() const {
    return services_.analytics ? *services_.analytics : identity::NativeAnalytics::shared();
}

void SyncedFoldersModel::apply(const runtime::RuntimeEvent& event) {
    if (const auto* updated =
            std::get_if<runtime::RuntimeEvent::SyncedFoldersUpdated>(&event.payload());
        updated && runtime_.sessionFence().admits(resetMark_)) {
        ++revision_;
        setSnapshot(updated->snapshot);
    }
}

void SyncedFoldersModel::reset() {
    ++generation_;
    resetMark_ = runtime_.sessionFence().mark();
    ++revision_;
    setSnapshot(std::nullopt);
    setErrorMessage(std::nullopt);
    setIsLoading(false);
    setIsSaving(false);
}

identity::AppTask<void> SyncedFoldersModel::load() {
    QPointer<SyncedFoldersModel> self(this);
    const auto g = generation_;
    const auto r = revision_;
    setIsLoading(true);
    auto call = runtime::modelCall<SyncedFoldersSnapshot>(
        [&] { return runtime::RuntimeCalls::syncedFoldersSnapshot(runtime_); });
    auto [reply, failure] = co_await call;
    if (!self || g != self->generation_) {
        co_return;
    }
    if (failure) {
        self->setErrorMessage(failure);
    } else if (r == self->revision_) {
        self->setSnapshot(std::move(reply));
        self->setErrorMessage(std::nullopt);
    }
    self->setIsLoading(false);
}

identity::AppTask<void> SyncedFoldersModel::save(WriteCall call) {
    if (isSaving_) {
        co_return;
    }
    QPointer<SyncedFoldersModel> self(this);
    const auto g = generation_;
    setIsSaving(true);
    setErrorMessage(std::nullopt);
    auto sent = runtime::modelCall<SyncedFoldersSnapshot>([&] { return call(); });
    auto [reply, failure] = co_await sent;
    if (!self || g != self->generation_) {
        co_return;
    }
    if (failure) {
        self->setErrorMessage(failure);
    } else {
        ++self->revision_;
        self->setSnapshot(std::move(reply));
    }
    self->setIsSaving(false);
}

identity::AppTask<void> SyncedFoldersModel::add(std::vector<QUrl> urls) {
    std::vector<std::string> paths;
    for (const auto& url : urls) {
        if (!url.isLocalFile()) {
            continue;
        }
        const QString clean = QDir::cleanPath(url.toLocalFile());
        std::error_code ec;
        const fs::path real = fs::canonical(clean.toStdString(), ec);
        if (!ec && fs::exists(real, ec)) {
            paths.push_back(real.string());
        }
    }
    if (paths.empty()) {
        setErrorMessage(std::string(goneText));
        co_return;
    }
    auto* runtime = &runtime_;
    WriteCall call = [runtime, paths]() {
        return runtime::RuntimeCalls::syncedFoldersAdd(
            *runtime, contracts::SyncedFoldersAddParameters{paths});
    };
    auto saving = save(std::move(call));
    co_await saving;
}

identity::AppTask<void> SyncedFoldersModel::remove(SyncedFolder folder) {
    auto* runtime = &runtime_;
    WriteCall call = [runtime, id = folder.id]() {
        return runtime::RuntimeCalls::syncedFoldersRemove(*runtime,
                                                          contracts::SyncedFolderParameters{id});
    };
    auto saving = save(std::move(call));
    co_await saving;
}

identity::AppTask<void> SyncedFoldersModel::confirmDeletions(SyncedFolder folder) {
    auto* runtime = &runtime_;
    WriteCall call = [runtime, id = folder.id]() {
        return runtime::RuntimeCalls::syncedFoldersConfirmDeletions(
            *runtime, contracts::SyncedFolderParameters{id});
    };
    auto saving = save(std::move(call));
    co_await saving;
}

void SyncedFoldersModel::reveal(const std::string& path) {
    if (services_.workspace) {
        show(services_.workspace, path, false);
    }
}

void SyncedFoldersModel::openAppFolder() {
    if (!snapshot_ || !services_.workspace || !services_.dataFolders) {
        return;
    }
    const fs::path named = snapshot_->appFolder.path;
    if (!named.is_absolute()) {
        return;
    }
    const auto dataFolders = services_.dataFolders();
    // Made only where the app keeps its own data; errors (it exists already) are ignored.
    if (const auto inside = insideDataFolders(named, dataFolders)) {
        std::error_code ec;
        fs::create_directories(*inside, ec);
    }
    // Shown only when it really is a folder in the data folders, links resolved.
    const auto opening = platform::workspace::pathOpening(named.string(), dataFolders);
    std::error_code ec;
    if (!opening || opening->action != platform::workspace::PathOpening::Action::open ||
        !fs::is_directory(opening->real, ec) || !insideDataFolders(opening->real, dataFolders)) {
        return;
    }
    show(services_.workspace, opening->real.string(), true);
}

void SyncedFoldersModel::clearError() {
    setErrorMessage(std::nullopt);
}

// ---- for views --------------------------------------------------------------------------------

QString SyncedFoldersModel::abbreviated(const QString& path) {
    const QString home = QDir::homePath();
    if (!home.isEmpty() && home != QLatin1String("/") &&
        (path == home || path.startsWith(home + QLatin1Char('/')))) {
        return QLatin1Char('~') + path.mid(home.size());
    }
    return path;
}

QString SyncedFoldersModel::appFolderPath() const {
    return snapshot_ ? abbreviated(QString::fromStdString(snapshot_->appFolder.path)) : QString();
}

QString SyncedFoldersModel::appFolderDetail() const {
    return snapshot_ ? SyncedFolderText::appFolderDetail(snapshot_->appFolder, services_.now())
                     : QString();
}

void SyncedFoldersModel::relist() {
    QList<QVariantMap> rows;
    if (snapshot_) {
        const QDateTime now = services_.now();
        for (const auto& f : snapshot_->folders) {
            const QString path = QString::fromStdString(f.path);
            rows.append(QVariantMap{
                {QStringLiteral("id"), QString::fromStdString(f.id)},
                {QStringLiteral("name"), QString::fromStdString(f.name)},
                {QStringLiteral("path"), path},
                {QStringLiteral("shortPath"), abbreviated(path)},
                {QStringLiteral("symbol"), f.kind == contracts::SyncedFolderKind::folder
                                               ? QStringLiteral("folder")
                                               : QStringLiteral("doc")},
                {QStringLiteral("status"), SyncedFolderText::status(f, now)},
                {QStringLiteral("statusIsError"),
                 f.state == contracts::SyncedFolderState::failed || f.error.has_value()},
                {QStringLiteral("error"), f.error ? QString::fromStdString(*f.error) : QString()},
                {QStringLiteral("deletionPrompt"),
                 f.pendingDeletions ? SyncedFolderText::deletionPrompt(*f.pendingDeletions)
                                    : QString()},
            });
        }
    }
    folders_->update(std::move(rows));
}

std::optional<SyncedFolder> SyncedFoldersModel::folderWithID(const QString& id) const {
    if (snapshot_) {
        for (const auto& f : snapshot_->folders) {
            if (f.id == id.toStdString()) {
                return f;
            }
        }
    }
    return std::nullopt;
}

// ---- the user's actions -----------------------------------------------------------------------

namespace {
constexpr const char* surface = "settings";
}

void SyncedFoldersModel::retry() {
    QPointer<SyncedFoldersModel> self(this);
    analytics().action("SyncedFolders.retry", surface, {}, [self] {
        self->analytics().task([self]() -> identity::AppTask<void> {
            if (self) {
                auto running = self->load();
                co_await running;
            }
        });
    });
}

void SyncedFoldersModel::chooseToAdd() {
    analytics().action("SyncedFolders.add", surface, {}, [this] { clearError(); });
    if (isChoosing_) {
        return;
    }
    // Several folders and files at once.
    auto* dialog = new SyncedFolderChooser;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<SyncedFoldersModel> self(this);
    QObject::connect(dialog, &SyncedFolderChooser::pathsChosen, this,
                     [self](const QStringList& paths) {
                         QList<QUrl> urls;
                         for (const auto& path : paths) {
                             urls << QUrl::fromLocalFile(path);
                         }
                         self->addChosen(urls);
                     });
    QObject::connect(dialog, &QDialog::finished, this, [self] {
        self->isChoosing_ = false;
        emit self->isChoosingChanged();
    });
    isChoosing_ = true;
    emit isChoosingChanged();
    dialog->open();
}

void SyncedFoldersModel::addChosen(const QList<QUrl>& urls) {
    QPointer<SyncedFoldersModel> self(this);
    std::vector<QUrl> chosen(urls.begin(), urls.end());
    analytics().task([self, chosen]() -> identity::AppTask<void> {
        if (self) {
            auto running = self->add(chosen);
            co_await running;
        }
    });
}

void SyncedFoldersModel::drop(const QList<QUrl>& urls) {
    QPointer<SyncedFoldersModel> self(this);
    std::vector<QUrl> dropped(urls.begin(), urls.end());
    analytics().action("SyncedFolders.drop", surface,
                       {{"count", static_cast<std::int64_t>(dropped.size())}}, [self, dropped] {
                           self->clearError();
                           self->analytics().task([self, dropped]() -> identity::AppTask<void> {
                               if (self) {
                                   auto running = self->add(dropped);
                                   co_await running;
                               }
                           });
                       });
}

void SyncedFoldersModel::confirmDeletionsOf(const QString& id) {
    const auto folder = folderWithID(id);
    if (!folder) {
        return;
    }
    QPointer<SyncedFoldersModel> self(this);
    analytics().action("SyncedFolders.confirm_deletions", surface, {}, [self, f = *folder] {
        self->analytics().task([self, f]() -> identity::AppTask<void> {
            if (self) {
                auto running = self->confirmDeletions(f);
                co_await running;
            }
        });
    });
}

void SyncedFoldersModel::revealFolder(const QString& id) {
    const auto folder = folderWithID(id);
    if (folder) {
        analytics().action("SyncedFolders.reveal", surface, {},
                           [this, path = folder->path] { reveal(path); });
    }
}

void SyncedFoldersModel::removeFolder(const QString& id) {
    const auto folder = folderWithID(id);
    if (!folder) {
        return;
    }
    QPointer<SyncedFoldersModel> self(this);
    analytics().action("SyncedFolders.remove", surface, {}, [self, f = *folder] {
        self->analytics().task([self, f]() -> identity::AppTask<void> {
            if (self) {
                auto running = self->remove(f);
                co_await running;
            }
        });
    });
}

void SyncedFoldersModel::openAppFolderAction() {
    analytics().action("SyncedFolders.open_app_folder", surface, {}, [this] { openAppFolder(); });
}

// ---- setters that notify only on a change -----------------------------------------------------

void SyncedFoldersModel::setSnapshot(std::optional<SyncedFoldersSnapshot> snapshot) {
    if (snapshot != snapshot_) {
        snapshot_ = std::move(snapshot);
        relist();
        emit snapshotChanged();
    }
}

void SyncedFoldersModel::setIsLoading(bool loading) {
    if (loading != isLoading_) {
        isLoading_ = loading;
        emit isLoadingChanged();
    }
}

void SyncedFoldersModel::setIsSaving(bool saving) {
    if (saving != isSaving_) {
        isSaving_ = saving;
        emit isSavingChanged();
    }
}

void SyncedFoldersModel::setErrorMessage(std::optional<std::string> message) {
    if (message != errorMessage_) {
        errorMessage_ = std::move(message);
        emit errorMessageChanged();
    }
}

} // namespace torvane::settings

#include "moc_SyncedFoldersModel.cpp" // NOLINT(bugprone-suspicious-include)
