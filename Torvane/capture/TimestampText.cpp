#include "Torvane/capture/TimestampText.h"

#include "Torvane/messages/TimeText.h"
#include "Torvane/messages/Timestamp.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

namespace torvane::capture {

QString timestampText(const std::string& text) {
    const auto instant = messages::parseTimestamp(text);
    if (!instant) {
        return QString::fromStdString(text);
    }
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(instant->time_since_epoch()).count();
    const auto local = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()).toLocalTime();
    const QLocale locale;
    return locale.toString(local.date(), QStringLiteral("MMM d, yyyy")) + QStringLiteral(", ") +
           messages::timeOfDayText(local.time(), locale);
}

} // namespace torvane::capture
