#include "Torvane/capture/TimestampText.h"

#include <QLocale>

namespace torvane::capture {

std::optional<QDateTime> parseTimestamp(const std::string& text) {
    const auto raw = QString::fromStdString(text);
    for (const auto format : {Qt::ISODateWithMs, Qt::ISODate}) {
        const auto date = QDateTime::fromString(raw, format);
        if (date.isValid()) {
            return date;
        }
    }
    return std::nullopt;
}

QString timestampText(const std::string& text) {
    const auto date = parseTimestamp(text);
    if (!date) {
        return QString::fromStdString(text);
    }
    const auto local = date->toLocalTime();
    const QLocale locale;
    return locale.toString(local.date(), QStringLiteral("MMM d, yyyy")) + QStringLiteral(", ") +
           locale.toString(local.time(), QLocale::ShortFormat);
}

} // namespace torvane::capture
