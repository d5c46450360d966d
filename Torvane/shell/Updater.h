#pragma once
// The app's software updates: our own checker on the update feed that the app-info record
// names. It checks on its own once a day when automatic checks are on, now when the user asks
// (and then always shows its window) or in the background when the runtime says this build is
// too old (showing its window only when it found an update). A download is opened with the
// desktop's handler for its kind only after its Ed25519 signature checks against the public key
// of the app's settings; without a key nothing downloaded is ever opened.
//
// GUI thread only.

#include "Torvane/core/UserDefaults.h"
#include "Torvane/runtime/TimerSource.h"
#include "Torvane/shell/UpdateFeed.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>
#include <qqmlintegration.h>
#include <set>
#include <string>

namespace torvane::shell {

class Updater : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The app's one updater comes from the application.")
    Q_PROPERTY(bool enabled READ enabled CONSTANT)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusChanged)
    Q_PROPERTY(QString availableVersion READ availableVersion NOTIFY statusChanged)
    Q_PROPERTY(QString releaseNotes READ releaseNotes NOTIFY statusChanged)
    Q_PROPERTY(bool canInstall READ canInstall NOTIFY statusChanged)
    Q_PROPERTY(bool automaticallyChecks READ automaticallyChecks WRITE setAutomaticallyChecks NOTIFY
                   automaticallyChecksChanged)

public:
    enum class Status { idle, checking, upToDate, available, downloading, opened, failed };
    Q_ENUM(Status)

    static constexpr const char* automaticChecksKey = "updates.automaticChecks";
    static constexpr std::chrono::hours checkInterval{24};
    // A download larger than this is refused (the feed's length may not be trusted).
    static constexpr qint64 maxDownloadBytes = 1024LL * 1024 * 1024;
    // A feed or download that sends nothing for this long is given up.
    static constexpr int silenceLimitMs = 60'000;

    struct Settings {
        // Empty: updates are off.
        QUrl feed;
        // The raw Ed25519 public key, base64; empty: nothing downloaded is opened.
        QByteArray publicKey;
        // The running build, compared with the feed's versions.
        QString currentVersion;
        // Where verified downloads are kept.
        QString downloadFolder;
    };

    Updater(Settings settings, QNetworkAccessManager& network, runtime::TimerSource& timers,
            identity::UserDefaults& defaults, QObject* parent = nullptr);

    // The channels the user may receive besides the default one, asked at each check.
    std::function<std::set<std::string>()> allowedChannels;
    // Hands a verified download to the desktop; the app's own form opens it with its handler.
    std::function<bool(const QString& path)> open;

    bool enabled() const { return !settings_.feed.isEmpty(); }
    // Starts the daily schedule; a no-op when updates are off.
    void start();
    // A check with the updater's window shown.
    Q_INVOKABLE void checkForUpdates();
    // A check whose window shows only when an update was found.
    void checkInBackground();
    // Downloads the update found, checks its signature and opens it.
    Q_INVOKABLE void installUpdate();

    Status status() const { return status_; }
    QString statusText() const { return statusText_; }
    QString availableVersion() const { return available_ ? available_->displayVersion : QString(); }
    QString releaseNotes() const { return available_ ? available_->notes : QString(); }
    bool canInstall() const { return status_ == Status::available; }
    bool automaticallyChecks() const;
    void setAutomaticallyChecks(bool on);
    // How many checks have begun (background and interactive), for the app's own bookkeeping.
    int checksStarted() const { return checksStarted_; }

signals:
    void statusChanged();
    void automaticallyChecksChanged();
    // The updater's window should come forward.
    void presentRequested();

private:
    void check(bool interactive);
    void schedule();
    void setStatus(Status status, QString text);
    void finishCheck(QNetworkReply* reply, bool interactive);
    void finishDownload(QNetworkReply* reply, const UpdateItem& item);

    Settings settings_;
    QNetworkAccessManager& network_;
    runtime::TimerSource& timers_;
    identity::UserDefaults& defaults_;
    Status status_ = Status::idle;
    QString statusText_;
    std::optional<UpdateItem> available_;
    QPointer<QNetworkReply> pending_;
    bool scheduled_ = false;
    int checksStarted_ = 0;
};

// Which channels a user may receive: "internal" only while an account of the staff's e-mail
// domain is signed in; the answer follows the account signed in at each query.
namespace UpdateChannel {

std::set<std::string> allowedChannels(const std::optional<std::string>& email,
                                      const std::string& staffDomain);

} // namespace UpdateChannel

} // namespace torvane::shell
