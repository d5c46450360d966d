#include "Torvane/chat/ChatModelSupport.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <limits>

namespace torvane::chat {

double chatTime(const std::string& text) {
    const auto raw = QString::fromStdString(text);
    for (const auto format : {Qt::ISODate, Qt::ISODateWithMs}) {
        auto date = QDateTime::fromString(raw, format);
        if (date.isValid()) {
            if (date.timeSpec() == Qt::LocalTime) {
                date.setTimeZone(QTimeZone::utc());
            }
            return static_cast<double>(date.toMSecsSinceEpoch()) / 1000.0;
        }
    }
    return -std::numeric_limits<double>::infinity();
}

std::string trimmedText(const std::string& text) {
    return QString::fromStdString(text).trimmed().toStdString();
}

} // namespace torvane::chat
