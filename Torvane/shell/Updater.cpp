#include "Torvane/shell/Updater.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QNetworkReply>
#include <QSaveFile>

namespace torvane::shell {

Q_LOGGING_CATEGORY(updatesLog, "torvane.updates")

namespace {

// The download's name when its address gives none: the feed's version with only letters,
// digits, ".", "_" and "-" kept (any other character becomes "_"), so no text of the feed can
// lead out of the download folder.
QString fallbackFileName(const QString& version) {
    QString name = QStringLiteral("Torvane-") + version;
    for (QChar& c : name) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
                             (u >= '0' && u <= '9') || u == '.' || u == '_' || u == '-';
        if (!allowed) {
            c = QLatin1Char('_');
        }
    }
    return name;
}

} // namespace

Updater::Updater(Settings settings, QNetworkAccessManager& network, runtime::TimerSource& timers,
                 identity::UserDefaults& defaults, QObject* parent)
    : QObject(parent)
    , settings_(std::move(settings))
    , network_(network)
    , timers_(timers)
    , defaults_(defaults) {}

bool Updater::automaticallyChecks() const {
    return !defaults_.contains(automaticChecksKey) || defaults_.boolValue(automaticChecksKey);
}

void Updater::setAutomaticallyChecks(bool on) {
    if (on == automaticallyChecks()) {
        return;
    }
    defaults_.set(automaticChecksKey, on);
    emit automaticallyChecksChanged();
}

void Updater::start() {
    if (!enabled() || scheduled_) {
        return;
    }
    scheduled_ = true;
    schedule();
}

void Updater::schedule() {
    timers_.start(checkInterval, [this] {
        if (automaticallyChecks()) {
            check(false);
        }
        schedule();
    });
}

void Updater::checkForUpdates() {
    if (!enabled()) {
        return;
    }
    emit presentRequested();
    check(true);
}

void Updater::checkInBackground() {
    if (enabled()) {
        check(false);
    }
}

void Updater::setStatus(Status status, QString text) {
    if (status == status_ && text == statusText_) {
        return;
    }
    status_ = status;
    statusText_ = std::move(text);
    emit statusChanged();
}

void Updater::check(bool interactive) {
    if (pending_) {
        // One check or download at a time; an interactive ask shows the one under way.
        return;
    }
    ++checksStarted_;
    setStatus(Status::checking, QStringLiteral("Checking for updates\u2026"));
    QNetworkRequest request(settings_.feed);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    // A feed or a download that sends nothing for this long has hung: it fails, and the next
    // check tries again.
    request.setTransferTimeout(silenceLimitMs);
    QNetworkReply* reply = network_.get(request);
    pending_ = reply;
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, interactive] { finishCheck(reply, interactive); });
}

void Updater::finishCheck(QNetworkReply* reply, bool interactive) {
    reply->deleteLater();
    pending_ = nullptr;
    if (reply->error() != QNetworkReply::NoError) {
        qCWarning(updatesLog) << "[updates] check failed:" << reply->errorString();
        setStatus(
            Status::failed,
            QStringLiteral("The update feed could not be reached: %1").arg(reply->errorString()));
        return;
    }
    try {
        const auto items = UpdateFeed::parse(reply->readAll());
        available_ =
            UpdateFeed::newest(items, settings_.currentVersion,
                               allowedChannels ? allowedChannels() : std::set<std::string>{});
    } catch (const UpdateFeedError& error) {
        qCWarning(updatesLog) << "[updates]" << error.what();
        setStatus(Status::failed, QString::fromStdString(error.what()));
        return;
    }
    if (!available_) {
        setStatus(Status::upToDate, QStringLiteral("Torvane is up to date."));
        return;
    }
    setStatus(Status::available,
              QStringLiteral("Torvane %1 is available.").arg(available_->displayVersion));
    if (!interactive) {
        emit presentRequested();
    }
}

void Updater::installUpdate() {
    if (!available_ || pending_) {
        return;
    }
    if (settings_.publicKey.isEmpty()) {
        setStatus(Status::failed,
                  QStringLiteral("The update cannot be verified: the app's settings "
                                 "hold no key to check it with."));
        return;
    }
    if (available_->length > maxDownloadBytes) {
        setStatus(Status::failed, QStringLiteral("The update is larger than Torvane accepts."));
        return;
    }
    setStatus(Status::downloading,
              QStringLiteral("Downloading Torvane %1\u2026").arg(available_->displayVersion));
    QNetworkRequest request(available_->download);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(silenceLimitMs);
    QNetworkReply* reply = network_.get(request);
    pending_ = reply;
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64) {
        if (received > maxDownloadBytes) {
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, item = *available_] { finishDownload(reply, item); });
}

void Updater::finishDownload(QNetworkReply* reply, const UpdateItem& item) {
    reply->deleteLater();
    pending_ = nullptr;
    if (reply->error() != QNetworkReply::NoError) {
        setStatus(
            Status::failed,
            QStringLiteral("The update could not be downloaded: %1").arg(reply->errorString()));
        return;
    }
    const QByteArray data = reply->readAll();
    if (!UpdateSignature::verify(data, item.signature, settings_.publicKey)) {
        qCWarning(updatesLog) << "[updates] signature of" << item.download.toString()
                              << "does not check; the download was dropped";
        setStatus(Status::failed, QStringLiteral("The downloaded update is not signed by Torvane's "
                                                 "key, so it was not opened."));
        return;
    }
    // Only a verified file is ever written where it could be opened.
    QDir().mkpath(settings_.downloadFolder);
    QString name = QFileInfo(item.download.path()).fileName();
    if (name.isEmpty() || name.startsWith(QLatin1Char('.'))) {
        name = fallbackFileName(item.displayVersion);
    }
    const QString path = QDir(settings_.downloadFolder).filePath(name);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        setStatus(Status::failed, QStringLiteral("The update could not be saved to %1.").arg(path));
        return;
    }
    if (!open || !open(path)) {
        setStatus(Status::failed,
                  QStringLiteral("The update was saved to %1 but could not be opened.").arg(path));
        return;
    }
    setStatus(Status::opened,
              QStringLiteral("The update to Torvane %1 was opened.").arg(item.displayVersion));
}

std::set<std::string> UpdateChannel::allowedChannels(const std::optional<std::string>& email,
                                                     const std::string& staffDomain) {
    if (!email || staffDomain.empty()) {
        return {};
    }
    const QString lower = QString::fromStdString(*email).toLower();
    const QString suffix = QLatin1Char('@') + QString::fromStdString(staffDomain).toLower();
    if (lower.endsWith(suffix)) {
        return {"internal"};
    }
    return {};
}

} // namespace torvane::shell

#include "moc_Updater.cpp"
