#include "Torvane/settings/sections/SyncedFolderText.h"

#include "Torvane/messages/Timestamp.h"

#include <QLocale>
#include <QStringList>
#include <cmath>

namespace torvane::settings::SyncedFolderText {

using contracts::SyncedFolderKind;
using contracts::SyncedFolderState;

namespace {

QString counted(std::int64_t n, const char* one, const char* many) {
    return number(n) + QLatin1Char(' ') + QLatin1String(n == 1 ? one : many);
}

QString ago(std::int64_t n, const char* unit, bool past) {
    const QString amount = number(n) + QLatin1Char(' ') + QLatin1String(unit) +
                           (n == 1 ? QString() : QStringLiteral("s"));
    return past ? amount + QStringLiteral(" ago") : QStringLiteral("in ") + amount;
}

} // namespace

QString number(std::int64_t value) {
    return QLocale().toString(qlonglong(value));
}

QString size(std::int64_t bytes) {
    if (bytes == 0) {
        return QStringLiteral("Zero KB");
    }
    const double magnitude = std::abs(double(bytes));
    if (magnitude < 1000) {
        return counted(bytes, "byte", "bytes");
    }
    // KB without decimals, MB with one, larger units with two, as file sizes are shown.
    static const char* const units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    double value = double(bytes) / 1000;
    int unit = 0;
    while (std::abs(value) >= 999.5 && unit < 5) {
        value /= 1000;
        ++unit;
    }
    const int decimals = unit == 0 ? 0 : unit == 1 ? 1 : 2;
    QString text = QLocale().toString(value, 'f', decimals);
    if (decimals > 0) {
        const QString point = QLocale().decimalPoint();
        while (text.endsWith(QLatin1Char('0'))) {
            text.chop(1);
        }
        if (text.endsWith(point)) {
            text.chop(point.size());
        }
    }
    return text + QLatin1Char(' ') + QLatin1String(units[unit]);
}

QString relative(const QDateTime& at, const QDateTime& now) {
    const std::int64_t seconds = at.secsTo(now);
    const bool past = seconds >= 0;
    const std::int64_t span = std::llabs(seconds);
    if (span < 60) {
        return QStringLiteral("now");
    }
    if (span < 3600) {
        return ago(span / 60, "minute", past);
    }
    if (span < 86400) {
        return ago(span / 3600, "hour", past);
    }
    const std::int64_t days = span / 86400;
    if (days == 1) {
        return past ? QStringLiteral("yesterday") : QStringLiteral("tomorrow");
    }
    if (days < 7) {
        return ago(days, "day", past);
    }
    if (days < 30) {
        const auto weeks = days / 7;
        return weeks == 1 ? (past ? QStringLiteral("last week") : QStringLiteral("next week"))
                          : ago(weeks, "week", past);
    }
    if (days < 365) {
        const auto months = days / 30;
        return months == 1 ? (past ? QStringLiteral("last month") : QStringLiteral("next month"))
                           : ago(months, "month", past);
    }
    const auto years = days / 365;
    return years == 1 ? (past ? QStringLiteral("last year") : QStringLiteral("next year"))
                      : ago(years, "year", past);
}

QDateTime moment(const std::optional<std::string>& text) {
    if (!text) {
        return {};
    }
    const auto at = messages::parseTimestamp(*text);
    if (!at) {
        return {};
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(at->time_since_epoch());
    return QDateTime::fromMSecsSinceEpoch(ms.count(), Qt::UTC);
}

QString status(const contracts::SyncedFolder& folder, const QDateTime& now) {
    const QDateTime synced = moment(folder.syncedAt);
    switch (folder.state) {
    case SyncedFolderState::syncing:
        if (folder.total && *folder.total > 0) {
            return QStringLiteral("Syncing ") + number(folder.completed.value_or(0)) +
                   QStringLiteral(" of ") + number(*folder.total) + QStringLiteral(" files…");
        }
        return QStringLiteral("Syncing…");
    case SyncedFolderState::waiting:
        return synced.isValid() ? QStringLiteral("Last synced ") + relative(synced, now)
                                : QStringLiteral("Waiting to sync");
    case SyncedFolderState::failed:
        return folder.error
                   ? QString::fromStdString(*folder.error)
                   : QStringLiteral("Couldn’t sync. Torvane tries again at the next change.");
    case SyncedFolderState::synced:
        break;
    }
    QStringList parts;
    if (folder.kind == SyncedFolderKind::folder) {
        parts << counted(folder.files.value_or(0), "file", "files");
    }
    if (folder.bytes) {
        parts << size(*folder.bytes);
    }
    if (folder.skipped && *folder.skipped > 0) {
        parts << number(*folder.skipped) + QStringLiteral(" left out");
    }
    if (synced.isValid()) {
        parts << QStringLiteral("synced ") + relative(synced, now);
    }
    QString text = parts.join(QStringLiteral(" · "));
    if (folder.error) {
        text += QLatin1Char(' ') + QString::fromStdString(*folder.error);
    }
    return text;
}

QString deletionPrompt(std::int64_t n) {
    const bool one = n == 1;
    return number(n) + QLatin1Char(' ') +
           (one ? QStringLiteral("file is") : QStringLiteral("files are")) +
           QStringLiteral(" gone from this folder on your computer. Torvane’s copy still has ") +
           (one ? QStringLiteral("it") : QStringLiteral("them")) +
           QStringLiteral(", in case the folder only looks empty.");
}

QString appFolderDetail(const contracts::AppFolderStatus& status, const QDateTime& now) {
    if (status.error) {
        return QString::fromStdString(*status.error);
    }
    const QDateTime synced = moment(status.syncedAt);
    if (synced.isValid()) {
        return counted(status.files, "file", "files") + QStringLiteral(" · updated ") +
               relative(synced, now);
    }
    return QStringLiteral("Nothing yet");
}

} // namespace torvane::settings::SyncedFolderText
