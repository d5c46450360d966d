#include "Torvane/chat/PendingChatMessage.h"

#include <algorithm>
#include <cctype>

namespace torvane::chat {

std::string_view name(PresentedIn place) {
    switch (place) {
    case PresentedIn::cursor:
        return "cursor";
    case PresentedIn::pill:
        return "pill";
    case PresentedIn::home:
        return "home";
    case PresentedIn::peek:
        return "peek";
    case PresentedIn::highlight:
        return "highlight";
    }
    return "home";
}

std::optional<PresentedIn> presentedInNamed(std::string_view text) {
    for (const auto place : {PresentedIn::cursor, PresentedIn::pill, PresentedIn::home,
                             PresentedIn::peek, PresentedIn::highlight}) {
        if (name(place) == text) {
            return place;
        }
    }
    return std::nullopt;
}

std::string upperID(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper().toStdString();
}

std::string lowerID(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toLower().toStdString();
}

std::string lowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool sameID(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

std::optional<std::string> PendingChatMessage::failure() const {
    if (error) {
        return "Not sent: " + *error;
    }
    if (unanswered) {
        return std::string("Sent to Torvane, but no reply came back.");
    }
    return std::nullopt;
}

contracts::ChatMessage PendingChatMessage::chatMessage() const {
    contracts::ChatMessage message;
    message.capturedLocalTime = "";
    message.createdAt = createdAt_;
    message.id = upperID();
    message.role = contracts::ChatRole::user;
    message.text = text;
    return message;
}

} // namespace torvane::chat
