#include "Torvane/chat/ChatModelSupport.h"

#include "Torvane/messages/Timestamp.h"

#include <QString>
#include <chrono>
#include <limits>

namespace torvane::chat {

double chatTime(const std::string& text) {
    const auto instant = messages::parseTimestamp(text);
    if (!instant) {
        return -std::numeric_limits<double>::infinity();
    }
    return std::chrono::duration<double>(instant->time_since_epoch()).count();
}

std::string trimmedText(const std::string& text) {
    return QString::fromStdString(text).trimmed().toStdString();
}

} // namespace torvane::chat
