#include "Torvane/permissions/PrivacyModel.h"

#include "Torvane/messages/TimeText.h"
#include "Torvane/messages/Timestamp.h"
#include "Torvane/runtime/ModelCall.h"
#include "Torvane/runtime/RuntimeCalls.h"
#include "Torvane/runtime/RuntimeErrors.h"
#include "platform/xdg/IconTheme.h"

#include <QCollator>
#include <QDateTime>
#include <QLocale>
#include <QPointer>
#include <QThreadPool>
#include <QTimeZone>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <filesystem>

namespace torvane::permissions {

namespace {

namespace fs = std::filesystem;
namespace xdg = platform::xdg;
using contracts::PrivacyActivityOutcome;
using contracts::PrivacyEntry;
using contracts::PrivacyEntryKind;
using contracts::PrivacySnapshot;

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

bool isSpace(QChar c) {
    return c.isSpace();
}

// Case- and diacritic-insensitive form of a text, for "contains" as people mean it.
QString folded(const QString& text) {
    const auto decomposed = text.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing) {
            out.append(c);
        }
    }
    return out.toCaseFolded();
}

// The application folders and every folder below them with the time each last changed: a desktop
// entry added, removed or replaced changes its folder's time.
std::vector<std::pair<fs::path, fs::file_time_type>>
folderTimes(const std::vector<fs::path>& folders) {
    std::vector<std::pair<fs::path, fs::file_time_type>> out;
    for (const auto& folder : folders) {
        std::error_code ec;
        const auto time = fs::last_write_time(folder, ec);
        if (ec) {
            continue;
        }
        out.emplace_back(folder, time);
        fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied,
                                            ec);
        for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            std::error_code kind;
            if (it->is_directory(kind)) {
                if (const auto at = fs::last_write_time(it->path(), kind); !kind) {
                    out.emplace_back(it->path(), at);
                }
            }
        }
    }
    return out;
}

// The icon name of the desktop entry in `file`; none when it cannot be read.
std::optional<std::string> entryIcon(const fs::path& file) {
    // The path is the host's: only a desktop entry's file of bounded size is read.
    const auto text = xdg::readDesktopEntryFile(file);
    if (!text) {
        return std::nullopt;
    }
    auto entry =
        xdg::parseDesktopEntry(*text, xdg::desktopEntryID(file.filename()), file, std::nullopt);
    return entry ? entry->icon : std::nullopt;
}

} // namespace

PrivacyModel::PrivacyModel(runtime::RuntimeClient& runtime, QObject* parent)
    : PrivacyModel(runtime, Services{}, parent) {}

PrivacyModel::PrivacyModel(runtime::RuntimeClient& runtime, Services services, QObject* parent)
    : QObject(parent)
    , runtime_(runtime)
    , services_(std::move(services))
    , home_(std::make_shared<runtime::MainThreadHandoff>(this))
    , exclusions_(std::make_unique<kit::KeyedRowsModel>(
          QList<QByteArray>{"id", "name", "kind", "iconSource", "removeHelp"}))
    , alwaysProtected_(std::make_unique<kit::KeyedRowsModel>(
          QList<QByteArray>{"id", "name", "kind", "iconSource"}))
    , activity_(std::make_unique<kit::KeyedRowsModel>(
          QList<QByteArray>{"id", "outcome", "title", "detail", "time", "warning"})) {
    if (!services_.environment) {
        services_.environment = xdg::processEnvironment();
    }
}

PrivacyModel::~PrivacyModel() {
    // A scan still running finds nobody to hand its result to.
    home_->close();
}

identity::NativeAnalytics& PrivacyModel::analytics() const {
    return services_.analytics ? *services_.analytics : identity::NativeAnalytics::shared();
}

std::string PrivacyModel::id(const PrivacyEntry& entry) {
    return std::string(contracts::jsonString(entry.kind)) + ":" + entry.value;
}

bool PrivacyModel::isWebsiteInput(const std::string& text) {
    const QString t = qs(text).trimmed();
    const QString candidate = t.contains(QLatin1String("://")) ? t : "https://" + t;
    const QUrl url(candidate, QUrl::StrictMode);
    if (!url.isValid()) {
        return false;
    }
    const QString host = url.host();
    if (host.isEmpty() || !host.contains('.')) {
        return false;
    }
    return std::none_of(host.begin(), host.end(), isSpace);
}

platform::apps::UserExclusions
PrivacyModel::exclusionsOf(const std::optional<PrivacySnapshot>& snapshot) {
    platform::apps::UserExclusions out;
    if (!snapshot) {
        return out;
    }
    const auto take = [&](const PrivacyEntry& entry) {
        auto& list = entry.kind == PrivacyEntryKind::app ? out.apps : out.websites;
        if (std::find(list.begin(), list.end(), entry.value) == list.end()) {
            list.push_back(entry.value);
        }
    };
    for (const auto& entry : snapshot->entries) {
        if (entry.excluded || entry.protected_) {
            take(entry);
        }
    }
    for (const auto& entry : snapshot->alwaysProtected) {
        take(entry);
    }
    return out;
}

// ---- events and reset ----------------------------------------------------------------

void PrivacyModel::apply(const runtime::RuntimeEvent& event) {
    if (const auto* updated =
            std::get_if<runtime::RuntimeEvent::PrivacyUpdated>(&event.payload())) {
        ++revision_;
        setSnapshot(updated->snapshot);
    }
}

void PrivacyModel::reset() {
    ++generation_;
    ++revision_;
    setSnapshot(std::nullopt);
    setErrorMessage(std::nullopt);
    setIsLoading(false);
    setIsSaving(false);
    installedApps_.clear();
    emit installedAppsChanged();
    setIsLoadingApps(false);
    iconCache_.clear();
    entryIcons_.reset();
}

// ---- loading and saving --------------------------------------------------------------

identity::AppTask<void> PrivacyModel::load() {
    QPointer<PrivacyModel> self(this);
    const auto g = generation_;
    const auto r = revision_;
    setIsLoading(true);
    auto call = runtime::modelCall<PrivacySnapshot>(
        [&] { return runtime::RuntimeCalls::privacySnapshot(runtime_); });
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

identity::AppTask<bool> PrivacyModel::save(SaveCall call) {
    if (isSaving_) {
        co_return false;
    }
    QPointer<PrivacyModel> self(this);
    const auto g = generation_;
    setIsSaving(true);
    setErrorMessage(std::nullopt);
    auto sent = runtime::modelCall<PrivacySnapshot>([&] { return call(); });
    auto [reply, failure] = co_await sent;
    if (!self || g != self->generation_) {
        co_return false;
    }
    bool adopted = false;
    if (failure) {
        self->setErrorMessage(failure);
    } else {
        ++self->revision_;
        self->setSnapshot(std::move(reply));
        adopted = true;
    }
    self->setIsSaving(false);
    co_return adopted;
}

identity::AppTask<bool> PrivacyModel::addApp(PrivacyInstalledApp app) {
    std::error_code ec;
    if (!fs::exists(app.path, ec)) {
        setErrorMessage(std::string(goneAppText));
        co_return false;
    }
    contracts::PrivacySetExcludedParameters parameters;
    parameters.applicationPath = app.path;
    parameters.displayName = app.name;
    parameters.excluded = true;
    parameters.kind = PrivacyEntryKind::app;
    parameters.value = app.id;
    auto saved = save([this, parameters] {
        return runtime::RuntimeCalls::privacySetExcluded(runtime_, parameters);
    });
    co_return co_await saved;
}

identity::AppTask<bool> PrivacyModel::addWebsite(std::string text) {
    contracts::PrivacySetExcludedParameters parameters;
    parameters.excluded = true;
    parameters.kind = PrivacyEntryKind::website;
    parameters.value = std::move(text);
    auto saved = save([this, parameters] {
        return runtime::RuntimeCalls::privacySetExcluded(runtime_, parameters);
    });
    co_return co_await saved;
}

identity::AppTask<void> PrivacyModel::removeEntry(PrivacyEntry entry) {
    contracts::PrivacyRemoveEntryParameters parameters{entry.kind, entry.value};
    auto saved = save([this, parameters] {
        return runtime::RuntimeCalls::privacyRemoveEntry(runtime_, parameters);
    });
    co_await saved;
}

void PrivacyModel::clearError() {
    setErrorMessage(std::nullopt);
}

// ---- installed apps ------------------------------------------------------------------

identity::AppTask<void> PrivacyModel::loadInstalledApps() {
    if (isLoadingApps_) {
        co_return;
    }
    QPointer<PrivacyModel> self(this);
    const auto g = generation_;
    setIsLoadingApps(true);
    std::vector<std::string> running;
    if (services_.runningAppFiles) {
        running = services_.runningAppFiles();
    }
    auto environment = services_.environment;
    runtime::OffThread<std::vector<PrivacyInstalledApp>> scan(
        [](std::function<void()> work) { QThreadPool::globalInstance()->start(std::move(work)); },
        home_,
        [running, environment] { return PrivacyInstalledApp::discover(running, environment); });
    auto found = co_await scan;
    if (!self || g != self->generation_) {
        co_return;
    }
    self->installedApps_ = std::move(found);
    // What the icons were looked up in may have changed with the apps.
    self->checkEntries();
    emit self->installedAppsChanged();
    self->setIsLoadingApps(false);
}

std::vector<PrivacyInstalledApp> PrivacyModel::appSuggestions(const std::string& text) const {
    const QString query = qs(text).trimmed();
    if (query.isEmpty() || query.contains(QLatin1String("://")) ||
        isWebsiteInput(query.toStdString())) {
        return {};
    }
    std::vector<std::string> excluded;
    if (snapshot_) {
        for (const auto& entry : snapshot_->entries) {
            if (entry.kind == PrivacyEntryKind::app && entry.excluded) {
                excluded.push_back(entry.value);
            }
        }
    }
    const QString needle = folded(query);
    std::vector<PrivacyInstalledApp> kept;
    for (const auto& app : installedApps_) {
        if (std::find(excluded.begin(), excluded.end(), app.id) != excluded.end()) {
            continue;
        }
        const bool byName = folded(qs(app.name)).contains(needle);
        if (byName || folded(qs(fs::path(app.path).stem().string())).contains(needle)) {
            kept.push_back(app);
        }
    }
    const QString prefix = query.toLower();
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(kept.begin(), kept.end(), [&](const auto& a, const auto& b) {
        const bool aStarts = qs(a.name).toLower().startsWith(prefix);
        const bool bStarts = qs(b.name).toLower().startsWith(prefix);
        if (aStarts != bStarts) {
            return aStarts;
        }
        return collator.compare(qs(a.name), qs(b.name)) < 0;
    });
    if (kept.size() > 8) {
        kept.resize(8);
    }
    return kept;
}

// ---- icons ---------------------------------------------------------------------------

std::optional<QUrl> PrivacyModel::icon(const PrivacyInstalledApp& app) {
    return icon(app.id, app.path);
}

std::optional<QUrl> PrivacyModel::icon(const PrivacyEntry& entry) {
    if (entry.kind != PrivacyEntryKind::app) {
        return std::nullopt;
    }
    return icon(entry.value, entry.applicationPath);
}

std::optional<QUrl> PrivacyModel::icon(const std::string& bundleID,
                                       const std::optional<std::string>& applicationPath) {
    const auto key = bundleID + ":" + applicationPath.value_or("");
    if (auto cached = iconCache_.find(key); cached != iconCache_.end()) {
        return cached->second;
    }
    if (iconCache_.empty() && !entryIcons_) {
        // What the answers from now on stand on.
        entryFolders_ = folderTimes(xdg::applicationFolders(services_.environment));
    }
    // The entry at its recorded path; else the installed entry of that id.
    std::optional<std::string> name;
    std::error_code ec;
    if (applicationPath && fs::exists(*applicationPath, ec)) {
        name = entryIcon(*applicationPath);
    } else {
        if (!entryIcons_) {
            const auto folders = xdg::applicationFolders(services_.environment);
            entryIcons_.emplace();
            for (const auto& entry : services_.scanApplications(folders, services_.environment)) {
                // The first entry of an id decides, as in the scan's order.
                entryIcons_->try_emplace(qs(entry.id).toLower().toStdString(), entry.icon);
            }
        }
        if (const auto found = entryIcons_->find(qs(bundleID).toLower().toStdString());
            found != entryIcons_->end()) {
            name = found->second;
        }
    }
    auto file = name ? xdg::iconFile(*name, services_.environment) : std::nullopt;
    std::optional<QUrl> url;
    if (file) {
        url = QUrl::fromLocalFile(qs(file->string()));
    }
    iconCache_[key] = url;
    return url;
}

void PrivacyModel::checkEntries() {
    if (!entryIcons_ && iconCache_.empty()) {
        return;
    }
    if (folderTimes(xdg::applicationFolders(services_.environment)) != entryFolders_) {
        entryIcons_.reset();
        iconCache_.clear();
    }
}

// ---- interface events ----------------------------------------------------------------

void PrivacyModel::track(contracts::UIEventParameters parameters) {
    [](runtime::RuntimeClient& runtime,
       contracts::UIEventParameters parameters) -> QCoro::Task<void> {
        try {
            auto sent = runtime::RuntimeCalls::analyticsTrack(runtime, parameters);
            co_await sent;
        } catch (...) {
            // Dropped: an interface event is not worth telling the user about.
        }
    }(runtime_, std::move(parameters));
}

void PrivacyModel::trackViewed() {
    track(contracts::UIEventParameters::privacyViewed());
}

void PrivacyModel::trackActivity(bool expanded) {
    track(contracts::UIEventParameters::privacyActivityToggled(expanded));
}

void PrivacyModel::pageAppeared() {
    trackViewed();
    loadInstalledApps();
    load();
}

// ---- what the views show -------------------------------------------------------------

QString PrivacyModel::activityTitle(PrivacyActivityOutcome outcome) {
    switch (outcome) {
    case PrivacyActivityOutcome::blocked:
        return QStringLiteral("Blocked before capture");
    case PrivacyActivityOutcome::cleanupFailed:
        return QStringLiteral("Screenshot cleanup failed");
    case PrivacyActivityOutcome::discarded:
        return QStringLiteral("Screenshot discarded before storage");
    case PrivacyActivityOutcome::removed:
        return QStringLiteral("Screenshot deleted");
    }
    return {};
}

QString PrivacyModel::activityDetail(const contracts::PrivacyActivity& activity) {
    const auto& subject = activity.website   ? activity.website
                          : activity.appName ? activity.appName
                                             : activity.bundleId;
    QStringList parts;
    if (subject) {
        parts << qs(*subject);
    }
    parts << qs(activity.reason);
    return parts.join(QString::fromUtf8(" \u00b7 "));
}

QString PrivacyModel::activityTime(const std::string& timestamp) {
    // The app's one reader: a date alone or a time without its zone is no time, and shows as
    // received rather than as a local time it may not be.
    const auto instant = messages::parseTimestamp(timestamp);
    if (!instant) {
        return qs(timestamp);
    }
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(instant->time_since_epoch()).count();
    const auto at = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()).toLocalTime();
    return messages::timeOfDayText(at.time());
}

QString PrivacyModel::activityHeadline() const {
    return snapshot_ && !snapshot_->activity.empty()
               ? QStringLiteral("Latest activity")
               : QStringLiteral("No privacy decisions yet today");
}

QString PrivacyModel::countsLine() const {
    if (!snapshot_) {
        return {};
    }
    const QLocale locale;
    return "Today on this computer: " + locale.toString(qlonglong(snapshot_->captured)) +
           QString::fromUtf8(" captured \u00b7 ") + locale.toString(qlonglong(snapshot_->blocked)) +
           " blocked";
}

QString PrivacyModel::auditError() const {
    return snapshot_ && snapshot_->auditError ? qs(*snapshot_->auditError) : QString();
}

QString PrivacyModel::historyNote() const {
    if (!snapshot_ || snapshot_->auditError || !snapshot_->incompleteHistory) {
        return {};
    }
    return QStringLiteral("Earlier activity today may be incomplete.");
}

void PrivacyModel::relist() {
    checkEntries();
    QList<QVariantMap> excluded;
    QList<QVariantMap> protectedRows;
    QList<QVariantMap> activity;
    if (snapshot_) {
        const auto iconText = [this](const PrivacyEntry& entry) {
            auto url = icon(entry);
            return url ? url->toString() : QString();
        };
        for (const auto& entry : snapshot_->entries) {
            if (!entry.excluded) {
                continue;
            }
            excluded << QVariantMap{
                {"id", qs(id(entry))},
                {"name", qs(entry.name)},
                {"kind", qs(std::string(contracts::jsonString(entry.kind)))},
                {"iconSource", iconText(entry)},
                {"removeHelp",
                 entry.protected_
                     ? QStringLiteral("Remove from this list. It stays always protected.")
                     : QStringLiteral("Remove from this list.")}};
        }
        for (const auto& entry : snapshot_->alwaysProtected) {
            protectedRows << QVariantMap{
                {"id", qs(id(entry))},
                {"name", qs(entry.name)},
                {"kind", qs(std::string(contracts::jsonString(entry.kind)))},
                {"iconSource", iconText(entry)}};
        }
        for (const auto& a : snapshot_->activity) {
            activity << QVariantMap{
                {"id", qs(a.id)},
                {"outcome", qs(std::string(contracts::jsonString(a.outcome)))},
                {"title", activityTitle(a.outcome)},
                {"detail", activityDetail(a)},
                {"time", activityTime(a.timestamp)},
                {"warning", a.outcome == PrivacyActivityOutcome::cleanupFailed}};
        }
    }
    exclusions_->update(std::move(excluded));
    alwaysProtected_->update(std::move(protectedRows));
    activity_->update(std::move(activity));
}

// ---- assignments ---------------------------------------------------------------------

void PrivacyModel::setSnapshot(std::optional<PrivacySnapshot> snapshot) {
    if (snapshot == snapshot_) {
        return;
    }
    snapshot_ = std::move(snapshot);
    relist();
    emit snapshotChanged();
}

void PrivacyModel::setIsLoading(bool loading) {
    if (std::exchange(isLoading_, loading) != loading) {
        emit isLoadingChanged();
    }
}

void PrivacyModel::setIsSaving(bool saving) {
    if (std::exchange(isSaving_, saving) != saving) {
        emit isSavingChanged();
    }
}

void PrivacyModel::setIsLoadingApps(bool loading) {
    if (std::exchange(isLoadingApps_, loading) != loading) {
        emit isLoadingAppsChanged();
    }
}

void PrivacyModel::setErrorMessage(std::optional<std::string> message) {
    if (message == errorMessage_) {
        return;
    }
    errorMessage_ = std::move(message);
    emit errorMessageChanged();
}

} // namespace torvane::permissions

#include "moc_PrivacyModel.cpp"
