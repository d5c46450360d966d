#pragma once
// Share links of chats, messages and artifact revisions, and importing a shared chat.

#include "Torvane/contracts/JsonCoding.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace torvane::contracts {

// A share link of a chat or part of it: result of "chatShares.create", element of
// "chatShares.list".
struct ChatShare {
    std::string chatId;
    std::string createdAt;
    // Absent for a link of the whole chat
    std::optional<std::string> messageId{};
    std::string shareId;
    std::string url;

    friend bool operator==(const ChatShare&, const ChatShare&);
};
TORVANE_DESCRIBE_RECORD(ChatShare, (chatId, createdAt, messageId, shareId, url))

// The result of "chatShares.import": the chat that holds the shared conversation.
struct ChatShareImportResult {
    std::string chatId;

    friend bool operator==(const ChatShareImportResult&, const ChatShareImportResult&);
};
TORVANE_DESCRIBE_RECORD(ChatShareImportResult, (chatId))

// Parameters of "chatShares.create".
struct ChatShareCreateParameters {
    std::optional<std::string> author{};
    std::string chatId;
    // The first message of a shared part; absent for the whole chat
    std::optional<std::string> messageId{};
    // With messageId: the last message of the shared part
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

// Parameters of "executions.artifactPath" and "shares.create".
struct ArtifactPathParameters {
    std::string chatId;
    std::int64_t revision = 0;

    friend bool operator==(const ArtifactPathParameters&, const ArtifactPathParameters&);
};
TORVANE_DESCRIBE_RECORD(ArtifactPathParameters, (chatId, revision))

// A share link of an artifact revision.
struct ArtifactShare {
    std::string chatId;
    std::int64_t revision = 0;
    std::string shareId;
    std::string url;

    friend bool operator==(const ArtifactShare&, const ArtifactShare&);
};
TORVANE_DESCRIBE_RECORD(ArtifactShare, (chatId, revision, shareId, url))

// Parameters of "shares.list".
struct SharesListParameters {
    std::string chatId;

    friend bool operator==(const SharesListParameters&, const SharesListParameters&);
};
TORVANE_DESCRIBE_RECORD(SharesListParameters, (chatId))

// Parameters of "chatShares.revoke" and "shares.revoke".
struct ShareIDParameters {
    std::string shareId;

    friend bool operator==(const ShareIDParameters&, const ShareIDParameters&);
};
TORVANE_DESCRIBE_RECORD(ShareIDParameters, (shareId))

} // namespace torvane::contracts
