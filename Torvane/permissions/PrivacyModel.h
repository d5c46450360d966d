#pragma once
// The app's mirror of the runtime host's privacy state: the apps and websites the user never
// wants captured, what is always protected, and today's record of capture decisions, all in
// one PrivacySnapshot. The host keeps and applies the rules; this model fetches them, adopts
// the snapshots the host pushes ("privacy.updated"), excludes an installed app or a website and
// removes an entry, and offers the exclusions editor the installed apps that match typed text.
// What is never read natively is decided from its snapshot by the one predicate of
// platform/apps/SensitiveApps.h (exclusionsOf below; the session hands them over).
//
// Freshness: every asynchronous operation is stamped with `generation` (raised only by
// reset()), and changes nothing when it no longer matches after its await; a load is also
// stamped with `revision` (raised by every push, every adopted save and reset()), so a reply
// fetched while a newer snapshot arrived never overwrites it.
//
// The flags, the error and the snapshot notify only on a real change; installedApps on every
// store. GUI thread only; the installed-app scan runs on a worker thread.

#include "Torvane/contracts/InterfaceEventRecords.h"
#include "Torvane/contracts/PrivacyRecords.h"
#include "Torvane/core/AppTask.h"
#include "Torvane/identity/NativeAnalytics.h"
#include "Torvane/kit/KeyedRowsModel.h"
#include "Torvane/permissions/PrivacyInstalledApp.h"
#include "Torvane/runtime/MainThreadHandoff.h"
#include "Torvane/runtime/RuntimeClient.h"
#include "Torvane/runtime/RuntimeEvent.h"
#include "platform/apps/SensitiveApps.h"
#include "platform/xdg/DesktopEntry.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace torvane::permissions {

class PrivacyModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The session owns the one privacy model.")
    Q_PROPERTY(bool hasSnapshot READ hasSnapshot NOTIFY snapshotChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY isSavingChanged)
    Q_PROPERTY(bool isLoadingApps READ isLoadingApps NOTIFY isLoadingAppsChanged)
    // Empty when there is no error.
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY errorMessageChanged)
    // The user's excluded entries, in the host's order: {"id", "name", "kind", "iconSource" (a file
    // URL, empty when none), "removeHelp"}.
    Q_PROPERTY(torvane::kit::KeyedRowsModel* exclusions READ exclusions CONSTANT)
    // What is always protected: {"id", "name", "kind", "iconSource"}.
    Q_PROPERTY(torvane::kit::KeyedRowsModel* alwaysProtected READ alwaysProtected CONSTANT)
    // Today's decisions, in the host's order: {"id", "outcome", "title", "detail", "time",
    // "warning" (the outcome is shown in orange)}.
    Q_PROPERTY(torvane::kit::KeyedRowsModel* activity READ activity CONSTANT)
    // The first row of the activity section.
    Q_PROPERTY(QString activityHeadline READ activityHeadline NOTIFY snapshotChanged)
    // "Today on this computer: …"; empty without a snapshot.
    Q_PROPERTY(QString countsLine READ countsLine NOTIFY snapshotChanged)
    Q_PROPERTY(QString countsHelpText READ countsHelpText CONSTANT)
    // The host's audit error; empty when there is none.
    Q_PROPERTY(QString auditError READ auditError NOTIFY snapshotChanged)
    // "Earlier activity today may be incomplete." when the note applies (no audit error).
    Q_PROPERTY(QString historyNote READ historyNote NOTIFY snapshotChanged)

public:
    // What the model reads of the desktop. `runningAppFiles` gives the desktop files the
    // running apps were started from (GUI thread); `environment` the XDG folders where entries
    // and icons are looked for; `analytics` takes the user actions of the privacy views (the
    // process's own when none is given).
    struct Services {
        std::function<std::vector<std::string>()> runningAppFiles;
        platform::xdg::EnvironmentReader environment = platform::xdg::processEnvironment();
        identity::NativeAnalytics* analytics = nullptr;
        // Reads the desktop entries of the application folders (tests count the reads).
        std::function<std::vector<platform::xdg::DesktopEntry>(
            const std::vector<std::filesystem::path>&, const platform::xdg::EnvironmentReader&)>
            scanApplications = platform::xdg::scanApplications;
    };

    static constexpr const char* goneAppText =
        "That app is no longer installed. Choose another app.";
    static constexpr const char* countsHelp =
        "Captured includes screenshots later removed after processing. Blocked means recording "
        "stopped before a screenshot was taken.";

    explicit PrivacyModel(runtime::RuntimeClient& runtime, QObject* parent = nullptr);
    PrivacyModel(runtime::RuntimeClient& runtime, Services services, QObject* parent = nullptr);
    ~PrivacyModel() override;

    // The identity of an entry in lists: its kind's JSON value, ":" and its value.
    static std::string id(const contracts::PrivacyEntry& entry);
    // Whether typed text reads as a website: with "https://" put in front unless it holds
    // "://", it has a host, with a dot and without white space.
    static bool isWebsiteInput(const std::string& text);
    // What is never to be read, from a snapshot: the apps and websites the user excluded and
    // every entry the host protects. Empty without a snapshot.
    static platform::apps::UserExclusions
    exclusionsOf(const std::optional<contracts::PrivacySnapshot>& snapshot);

    const std::optional<contracts::PrivacySnapshot>& snapshot() const { return snapshot_; }
    bool hasSnapshot() const { return snapshot_.has_value(); }
    bool isLoading() const { return isLoading_; }
    bool isSaving() const { return isSaving_; }
    bool isLoadingApps() const { return isLoadingApps_; }
    const std::optional<std::string>& errorMessage() const { return errorMessage_; }
    const std::vector<PrivacyInstalledApp>& installedApps() const { return installedApps_; }
    std::int64_t generation() const { return generation_; }
    std::int64_t revision() const { return revision_; }
    identity::NativeAnalytics& analytics() const;

    // Takes "privacy.updated": the revision rises, then the pushed snapshot is adopted. Every
    // other event is ignored.
    void apply(const runtime::RuntimeEvent& event);
    // Forgets the signed-in user's state; whatever is in flight ends without effect.
    void reset();
    // Fetches the snapshot ("privacy.snapshot").
    identity::AppTask<void> load();
    // Excludes an installed app; true once the host took it and its reply is adopted. An app
    // whose entry is gone is refused without a request.
    identity::AppTask<bool> addApp(PrivacyInstalledApp app);
    // Excludes a website, the text exactly as given.
    identity::AppTask<bool> addWebsite(std::string text);
    identity::AppTask<void> removeEntry(contracts::PrivacyEntry entry);
    Q_INVOKABLE void clearError();
    // At most 8 installed apps matching typed text, best first, none already excluded; none for
    // blank text or text that reads as a website.
    std::vector<PrivacyInstalledApp> appSuggestions(const std::string& text) const;
    // The icon of an app or an app entry as a file URL; none for a website or when no picture
    // is found. Each is looked up once: the answers, found or not, hold until the application
    // folders change (an entry added, removed or edited), which the next list notices.
    std::optional<QUrl> icon(const PrivacyInstalledApp& app);
    std::optional<QUrl> icon(const contracts::PrivacyEntry& entry);
    // Scans the installed apps again, one scan at a time.
    identity::AppTask<void> loadInstalledApps();
    // The interface events "privacy_viewed" and "privacy_activity_toggled"; failures dropped.
    Q_INVOKABLE void trackViewed();
    Q_INVOKABLE void trackActivity(bool expanded);

    // For views.
    kit::KeyedRowsModel* exclusions() const { return exclusions_.get(); }
    kit::KeyedRowsModel* alwaysProtected() const { return alwaysProtected_.get(); }
    kit::KeyedRowsModel* activity() const { return activity_.get(); }
    QString errorMessageText() const {
        return errorMessage_ ? QString::fromStdString(*errorMessage_) : QString();
    }
    QString activityHeadline() const;
    QString countsLine() const;
    QString countsHelpText() const { return QString::fromUtf8(countsHelp); }
    QString auditError() const;
    QString historyNote() const;
    // The page appeared: tracks the view, scans the apps and loads the snapshot side by side.
    Q_INVOKABLE void pageAppeared();
    Q_INVOKABLE void retryLoad() { load(); }

    // The detail line of an activity entry: the website, else the app's name, else its bundle
    // id, then the reason, joined by " · ".
    static QString activityDetail(const contracts::PrivacyActivity& activity);
    // The time of an activity entry in the locale's short style, or the text as given when it
    // is no timestamp.
    static QString activityTime(const std::string& timestamp);
    static QString activityTitle(contracts::PrivacyActivityOutcome outcome);

signals:
    void snapshotChanged();
    void isLoadingChanged();
    void isSavingChanged();
    void isLoadingAppsChanged();
    void errorMessageChanged();
    void installedAppsChanged();

private:
    using SaveCall = std::function<QCoro::Task<contracts::PrivacySnapshot>()>;

    identity::AppTask<bool> save(SaveCall call);
    void track(contracts::UIEventParameters parameters);
    std::optional<QUrl> icon(const std::string& bundleID,
                             const std::optional<std::string>& applicationPath);
    // Forgets the icons looked up when the application folders changed since they were read.
    void checkEntries();
    void relist();

    void setSnapshot(std::optional<contracts::PrivacySnapshot> snapshot);
    void setIsLoading(bool loading);
    void setIsSaving(bool saving);
    void setIsLoadingApps(bool loading);
    void setErrorMessage(std::optional<std::string> message);

    runtime::RuntimeClient& runtime_;
    Services services_;
    std::shared_ptr<runtime::MainThreadHandoff> home_;
    std::int64_t generation_ = 0;
    std::int64_t revision_ = 0;
    // The icon of each app looked up, none where no picture was found.
    std::map<std::string, std::optional<QUrl>> iconCache_;
    // The icon names of the installed entries by lower-case id, read once per change of the
    // folders; and the folders (with their subfolders) as they were when read.
    std::optional<std::map<std::string, std::optional<std::string>>> entryIcons_;
    std::vector<std::pair<std::filesystem::path, std::filesystem::file_time_type>> entryFolders_;
    std::optional<contracts::PrivacySnapshot> snapshot_;
    bool isLoading_ = false;
    bool isSaving_ = false;
    std::optional<std::string> errorMessage_;
    std::vector<PrivacyInstalledApp> installedApps_;
    bool isLoadingApps_ = false;
    std::unique_ptr<kit::KeyedRowsModel> exclusions_;
    std::unique_ptr<kit::KeyedRowsModel> alwaysProtected_;
    std::unique_ptr<kit::KeyedRowsModel> activity_;
};

} // namespace torvane::permissions
