#pragma once
// The rows of one chat thread as the thread view shows them: the chat's messages with the
// user's unconfirmed ones, the item's run and suggestion revisions, a run the user has just
// asked for and the times the chat was sent to the user's phone, in one list ordered by time,
// then marked with what can be shared and edited, which rows show only the work part of a run,
// where each turn's activity begins and ends, the thread's root, and which rows continue a
// group.
//
// The build reads plain values, so the thread view gathers them from its models once and the
// build itself stays a pure function. Each pass is linear in the rows (with the ids indexed),
// so a long thread rebuilds quickly on every change.

#include "Torvane/chat/ChatRows.h"
#include "Torvane/chat/PendingChatMessage.h"
#include "Torvane/chat/SharedText.h"
#include "Torvane/contracts/ChatRecords.h"
#include "Torvane/contracts/ExecutionRecords.h"
#include "Torvane/contracts/HeapOptional.h"
#include "Torvane/insitu/selection/InSituSelection.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace torvane::chat {

// What a row shows of a run: the run's activity as the Home gives it.
struct ChatRowRun {
    std::string id;
    // The run's status line, and its progress text while it reports one.
    std::string text;
    std::optional<std::string> progress;
    std::optional<std::string> resultText;
    std::string createdAt;
    // The run is pending or running.
    bool isActive = false;
    // Lower-case ids of the user messages after which the run resumed.
    std::set<std::string> resumedAfter;
    // The host's record of the run, once it has one; a feedback report about the row carries it.
    std::optional<contracts::Execution> record;

    friend bool operator==(const ChatRowRun&, const ChatRowRun&) = default;
};

// The one-line events a thread shows among its messages.
enum class ChatRowEcho : std::uint8_t { sentToPhone };

struct ChatRow;

// What few rows have: a title, an author, a revision, a run, files, earlier parts of a reply and
// the rows of a group.
struct ChatRowExtras {
    HeapOptional<std::string> title;
    // Most rows are messages, which have neither.
    HeapOptional<contracts::RevisionEntry> revision;
    HeapOptional<ChatRowRun> execution;
    HeapOptional<std::string> author;
    std::vector<ComposerAttachment> attachments;
    std::vector<std::string> updates;
    std::vector<ChatRow> grouped;

    friend bool operator==(const ChatRowExtras&, const ChatRowExtras&);
};

// A row's extras in one block of their own, made the first time one of them is set: a row
// without any holds only the empty handle. Rows compare by what the extras say, made or not.
class ChatRowExtrasHandle {
public:
    const ChatRowExtras& get() const;
    ChatRowExtras& edit();
    bool made() const { return value_.has_value(); }

    friend bool operator==(const ChatRowExtrasHandle&, const ChatRowExtrasHandle&);

private:
    HeapOptional<ChatRowExtras> value_;
};

// A long thread holds every row, so a row keeps inline only what most rows have; what few rows
// have is kept apart, and the flags sit together. The texts that come from messages point into
// the chat record's messages.
struct ChatRow {
    enum class Part : std::uint8_t { whole, work };

    std::string id;
    SharedText text;
    SharedText createdAt;
    OptionalText messageID;
    OptionalText shareID;
    OptionalText editID;
    OptionalText after;
    OptionalText until;
    std::optional<ChatRowEcho> echo;
    Part part = Part::whole;
    bool isUser = false;
    bool isPlaceholder = false;
    bool isStopped = false;
    bool isInterrupted = false;
    bool sharesChat = false;
    bool isEarlierWork = false;
    bool continues = false;
    bool continued = false;

    // The message id when there is one, else the row id: how a requested entry finds the row.
    const std::string& navigationID() const { return messageID ? messageID->str() : id; }
    // The row's text (its run's result when it has one) and its group's, blank-line separated.
    std::string copyText() const;
    // The share id, which a running chat takes from messages (a run's or revision's stays).
    const OptionalText& shareIDWhile(bool running) const;
    // The share id of the last grouped row that has one, while the chat runs or not.
    OptionalText shareThrough(bool running = false) const;
    bool hasSuggestion() const;

    // What few rows have; a row without any reads one shared empty set.
    const ChatRowExtras& extras() const { return extras_.get(); }
    // The same to change: the block is made here.
    ChatRowExtras& editExtras() { return extras_.edit(); }
    // Whether the block was made.
    bool hasExtras() const { return extras_.made(); }

    friend bool operator==(const ChatRow&, const ChatRow&) = default;

private:
    ChatRowExtrasHandle extras_;
};

// What a feedback report about one row carries besides its text: the chat message the row shows,
// the revision entry it shows and its run's record, each whole, as the host wrote them.
struct ChatRowObjects {
    std::optional<contracts::ChatMessage> message;
    std::optional<contracts::RevisionEntry> entry;
    std::optional<contracts::Execution> execution;

    // One object with the keys "message", "entry" and "execution", in that order, each only
    // when present.
    std::string json() const;
};

// Everything the build reads, gathered from the Home and chat models.
struct ChatThreadSources {
    std::string itemID;
    std::optional<std::string> chatID;
    // Seconds since 1970 of each time the chat was sent to the user's phone, in the Home's order.
    std::vector<double> sentToPhone;
    struct Revision {
        contracts::RevisionEntry entry;
        std::optional<ChatRowRun> activity;
    };
    std::vector<Revision> revisions;
    // A run the user asked for that has no run record yet.
    std::optional<ChatRowRun> requested;
    // The chat record, when loaded.
    const contracts::Chat* chat = nullptr;
    std::vector<PendingChatMessage> pending;
    bool running = false;
    std::vector<ChatDisplayRow> display;
    // The reply being written.
    std::optional<std::string> draft;
    // The file an attachment path stands for; without it a path becomes its local copy.
    std::function<ComposerAttachment(const std::string&)> file;

    const std::string& threadID() const { return chatID ? *chatID : itemID; }
};

namespace ChatThreadRows {

// The text a user message starts with when the user sent a highlight from the screen.
inline constexpr const char* highlightPrefix = insitu::InSituSelection::ask;
// Rows closer than this continue each other's group.
inline constexpr double groupSeconds = 300;

std::vector<ChatRow> rows(const ChatThreadSources& sources);
// The same from sources about to go: the rows take the display rows' ids and updates rather than
// copying them, so a long thread's build makes none of them again.
std::vector<ChatRow> rows(ChatThreadSources&& sources);

// Sorts rows by time, earliest first; rows of one time, and rows whose time cannot be read (which
// come first), keep their order.
void order(std::vector<ChatRow>& rows);

// The feedback document of a row: the message of the chat's display rows whose id is the row's
// message id, the row's revision entry and its run's record. None when the row has neither such
// a message nor a revision, or when the records cannot be written.
std::optional<std::string> feedbackJSON(const ChatRow& row,
                                        const std::vector<ChatDisplayRow>& display);

// The id a sent-to-phone row of the item has for that time.
std::string sentToPhoneID(const std::string& itemID, double seconds);
// Seconds since 1970 as ISO-8601 in UTC with milliseconds.
std::string isoTime(double seconds);

} // namespace ChatThreadRows

} // namespace torvane::chat
