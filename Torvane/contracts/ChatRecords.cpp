#include "Torvane/contracts/ChatRecords.h"

#include "Torvane/contracts/RecordCoding.h"

#include <algorithm>

namespace torvane::contracts {

void Codec<Message>::write(const Message& value, boost::json::value& out) {
    if (const auto* text = value.text()) {
        out = *text;
    } else {
        Codec<ChatMessage>::write(*value.chatMessage(), out);
    }
}

Message Codec<Message>::read(const boost::json::value& in, CodingPath& path) {
    if (const auto* s = in.if_string()) {
        return Message(std::string(s->data(), s->size()));
    }
    try {
        return Message(Codec<ChatMessage>::read(in, path));
    } catch (const DecodingError&) {
        throw DecodingError(DecodingError::Kind::typeMismatch, path.steps(),
                            "Wrong type for Message");
    }
}

bool operator==(const Message& a, const Message& b) {
    if (a.value.index() != b.value.index()) {
        return false;
    }
    if (const auto* text = a.text()) {
        return textEquals(*text, *b.text());
    }
    return *a.chatMessage() == *b.chatMessage();
}

TORVANE_DEFINE_RECORD(ChatMessage)
TORVANE_DEFINE_RECORD(RunUpdate)
TORVANE_DEFINE_RECORD(ChatEntry)
TORVANE_DEFINE_RECORD(RevisionEntry)
TORVANE_DEFINE_RECORD(RevisionSnapshot)
TORVANE_DEFINE_RECORD(ChatScreen)
TORVANE_DEFINE_RECORD(ChatEngagement)
TORVANE_DEFINE_RECORD(Chat)

std::vector<std::string> Chat::sharedMessageIds() const {
    std::vector<std::string> ids;
    if (!sharedEntries || *sharedEntries <= 0) {
        return ids;
    }
    const auto count =
        std::min<std::size_t>(static_cast<std::size_t>(*sharedEntries), entries.size());
    for (std::size_t i = 0; i < count; ++i) {
        const auto& entry = entries[i];
        if (entry.kind != PurpleKind::message || !entry.message) {
            continue;
        }
        if (const auto* message = entry.message->chatMessage()) {
            ids.push_back(message->id);
        }
    }
    return ids;
}

} // namespace torvane::contracts
