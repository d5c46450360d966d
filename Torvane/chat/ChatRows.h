#pragma once
// The display rows of one chat thread: a row per user message, a row per reply of the agent (the
// assistant messages of one turn folded together), and rows without a message for the live
// progress of a running turn, a stopped turn that produced no reply, and the work of a running
// turn done before a follow-up of the user.

#include "Torvane/contracts/ChatListRecords.h"
#include "Torvane/contracts/ChatRecords.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace torvane::chat {

// A message as the rows hold it: the chat record's own, shared, never changed.
using ChatMessagePointer = std::shared_ptr<const contracts::ChatMessage>;

struct ChatDisplayRow {
    // A user row: its message's id in lower case; every other row: the chat id, ":response:"
    // and a number.
    std::string id;
    // None for a row without a message.
    ChatMessagePointer message;
    std::string createdAt;
    // The user stopped the turn this row ends.
    bool isStopped = false;
    // The chat's last turn ended without a reply, and this is the last row.
    bool isInterrupted = false;
    // A reply row's earlier assistant messages, oldest first; `message` is the newest.
    std::vector<std::string> updates;
    // Stands for the part of a running turn done before a follow-up message of the user.
    bool isEarlierWork = false;

    bool isPlaceholder() const { return !message; }

    // Rows compare by what their messages say, the same message or an equal one.
    friend bool operator==(const ChatDisplayRow&, const ChatDisplayRow&);
};

using ChatRowPointer = std::shared_ptr<const ChatDisplayRow>;

// Builds rows from messages one message at a time, keeping where each row began, so that a later
// build whose messages differ only from some point on rebuilds only the rows from there. Rows
// already handed out are never changed: a row that must change is copied first.
class ChatRowBuilder {
public:
    ChatRowBuilder(std::string chatID, std::set<std::string> stoppedRequests);

    // Adds the next message; the rows share it.
    void add(ChatMessagePointer message);
    // The same with a copy of the message.
    void add(const contracts::ChatMessage& message);
    // The rows of the messages added so far, each stopped turn ended. The builder stays as it
    // was, so that more messages can follow.
    std::vector<ChatRowPointer> rows() const;
    // Goes back to before the row that holds message `index` (counted from 0 in the order the
    // messages were added); answers the index of the message to add next.
    std::size_t rewind(std::size_t index);

    std::size_t messageCount() const { return messages_; }
    const std::set<std::string>& stoppedRequests() const { return stopped_; }
    // Rows made or copied since the builder was made.
    std::size_t built() const { return built_; }

private:
    struct Start {
        std::size_t message = 0; // the message that began the row
        std::size_t rows = 0;    // rows before that message was added
        bool lastStopped = false;
        std::optional<std::size_t> requestRow;
        int counter = 0;
    };

    // Whether the user stopped the request of the last user message. Its lower-case id is its
    // row's, so the builder keeps the row's place rather than a copy of the id for every message.
    bool requestStopped() const;

    ChatDisplayRow& last();
    void endStoppedTurn(std::vector<std::shared_ptr<ChatDisplayRow>>& rows, int* counter,
                        std::size_t* built) const;

    std::string chatID_;
    std::set<std::string> stopped_;
    std::vector<std::shared_ptr<ChatDisplayRow>> rows_;
    std::vector<Start> starts_;
    std::optional<std::size_t> requestRow_;
    int counter_ = 0;
    std::size_t messages_ = 0;
    mutable std::size_t built_ = 0; // rows() copies the rows it must change
};

// What a thread shows of its running turn on top of the rows of its messages.
struct LiveTurn {
    // A thinking row follows (the chat runs, its phase allows it, and no stored reply ended it).
    bool thinking = false;
    std::optional<std::string> fallbackCreatedAt;
    // The steps of the running turn.
    const std::vector<contracts::ChatActivityEntry>* entries = nullptr;
    // The chat's last turn ended without a reply.
    bool interrupted = false;
};

namespace ChatRows {

// The rows of `messages` in display order; `stoppedRequests` holds lower-case message ids.
std::vector<ChatDisplayRow> rows(const std::string& chatID,
                                 const std::vector<contracts::ChatMessage>& messages,
                                 const std::set<std::string>& stoppedRequests);

// The placeholder that follows `rows`: none when a placeholder already ends them, or when there
// are no rows and no fallback time.
std::optional<ChatDisplayRow> thinkingRow(const std::vector<ChatDisplayRow>& rows,
                                          const std::string& chatID,
                                          const std::optional<std::string>& fallbackCreatedAt);
std::optional<ChatDisplayRow> thinkingRow(const std::vector<ChatRowPointer>& rows,
                                          const std::string& chatID,
                                          const std::optional<std::string>& fallbackCreatedAt);

// `rows` with the live rows of the running turn added; `built` counts the rows made.
std::vector<ChatRowPointer> withLiveTurn(std::vector<ChatRowPointer> rows,
                                         const std::string& chatID, const LiveTurn& live,
                                         std::size_t* built = nullptr);

} // namespace ChatRows

} // namespace torvane::chat
