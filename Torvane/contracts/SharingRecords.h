#pragma once
// Share links of chats: creating, listing and importing them.

#include "Torvane/contracts/JsonCoding.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace torvane::contracts {

// A share link of a chat: result of "chatShares.create", element of "chatShares.list".
struct ChatShare {
    std::string chatId;
    std::string createdAt;
    std::optional<std::string> messageId{};
    std::string shareId;
    std::string url;

    friend bool operator==(const ChatShare&, const ChatShare&);
};
TORVANE_DESCRIBE_RECORD(ChatShare, (chatId, createdAt, messageId, shareId, url))

// The result of "chatShares.import": the chat made from the share.
struct ChatShareImportResult {
    std::string chatId;

    friend bool operator==(const ChatShareImportResult&, const ChatShareImportResult&);
};
TORVANE_DESCRIBE_RECORD(ChatShareImportResult, (chatId))

// Parameters of "chatShares.create".
struct ChatShareCreateParameters {
    std::optional<std::string> author{};
    std::string chatId;
    std::optional<std::string> messageId{};
    std::optional<std::string> throughMessageId{};

    friend bool operator==(const ChatShareCreateParameters&, const ChatShareCreateParameters&);
};
TORVANE_DESCRIBE_RECORD(ChatShareCreateParameters, (author, chatId, messageId, throughMessageId))

// Parameters of "chatShares.import".
struct ChatShareImportParameters {
    std::string key;
    std::string shareId;

    friend bool operator==(const ChatShareImportParameters&, const ChatShareImportParameters&);
};
TORVANE_DESCRIBE_RECORD(ChatShareImportParameters, (key, shareId))

} // namespace torvane::contracts
