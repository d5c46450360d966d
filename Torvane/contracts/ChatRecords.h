#pragma once
// One chat as the runtime keeps it: messages, the timeline of messages, suggestion revisions and
// runs, engagements and progress lines.

#include "Torvane/contracts/ExecutionRecords.h"
#include "Torvane/contracts/HeapOptional.h"
#include "Torvane/contracts/JsonCoding.h"
#include "Torvane/contracts/SharedValue.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace torvane::contracts {

// Who wrote a message.
enum class ChatRole { assistant, user };
template <>
struct EnumTable<ChatRole> {
    static constexpr std::string_view name = "ChatRole";
    static constexpr EnumEntry<ChatRole> entries[] = {
        {ChatRole::assistant, "assistant"},
        {ChatRole::user, "user"},
    };
};

// One message of a chat. A user's message carries the client message id the app sent with it.
// A long thread holds every message: the suggestion id, which few messages have, is kept on the
// heap when present.
struct ChatMessage {
    std::string capturedLocalTime;
    std::string createdAt;
    std::string id;
    ChatRole role{};
    HeapOptional<std::string> suggestionId{};
    std::string text;
    // Consecutive assistant messages of one turn show as one row
    std::optional<std::string> turnId{};

    friend bool operator==(const ChatMessage&, const ChatMessage&);
};
TORVANE_DESCRIBE_RECORD(ChatMessage,
                        (capturedLocalTime, createdAt, id, role, suggestionId, text, turnId))

// The `message` of a chat entry: a plain text or a ChatMessage record. It travels as the bare
// JSON string or object, without tag or wrapper.
struct Message {
    std::variant<std::string, ChatMessage> value;

    Message() = default;
    Message(std::string text)
        : value(std::move(text)) {}
    Message(const char* text)
        : value(std::string(text)) {}
    Message(ChatMessage message)
        : value(std::move(message)) {}

    const std::string* text() const { return std::get_if<std::string>(&value); }
    const ChatMessage* chatMessage() const { return std::get_if<ChatMessage>(&value); }

    // Texts compare as texts and records as records; a text never equals a record.
    friend bool operator==(const Message&, const Message&);
};

// Reads a JSON string as the text form and anything else as a ChatMessage; when neither fits,
// fails with a type mismatch "Wrong type for Message", dropping why the record did not read.
template <>
struct Codec<Message> {
    static void write(const Message& value, boost::json::value& out);
    static Message read(const boost::json::value& in, CodingPath& path);
};

// The kind of a ChatEntry.
enum class PurpleKind { execution, message, suggestion };
template <>
struct EnumTable<PurpleKind> {
    static constexpr std::string_view name = "PurpleKind";
    static constexpr EnumEntry<PurpleKind> entries[] = {
        {PurpleKind::execution, "execution"},
        {PurpleKind::message, "message"},
        {PurpleKind::suggestion, "suggestion"},
    };
};

// The kind of a RevisionEntry.
enum class FluffyKind { execution, suggestion };
template <>
struct EnumTable<FluffyKind> {
    static constexpr std::string_view name = "FluffyKind";
    static constexpr EnumEntry<FluffyKind> entries[] = {
        {FluffyKind::execution, "execution"},
        {FluffyKind::suggestion, "suggestion"},
    };
};

// What a run's progress line is.
enum class RunUpdateKind { commentary, followUp };
template <>
struct EnumTable<RunUpdateKind> {
    static constexpr std::string_view name = "RunUpdateKind";
    static constexpr EnumEntry<RunUpdateKind> entries[] = {
        {RunUpdateKind::commentary, "commentary"},
        {RunUpdateKind::followUp, "followUp"},
    };
};

// One progress line of a run.
struct RunUpdate {
    std::string id;
    RunUpdateKind kind{};
    std::string text;

    friend bool operator==(const RunUpdate&, const RunUpdate&);
};
TORVANE_DESCRIBE_RECORD(RunUpdate, (id, kind, text))

// One entry of a chat's timeline: a message, a suggestion revision or a run, told apart by
// `kind`. Only `kind` is required; each kind uses its own members.
struct ChatEntry {
    PurpleKind kind{};
    // The record form in a message entry, the text form otherwise
    std::optional<Message> message{};
    std::optional<std::string> createdAt{};
    std::optional<std::string> feedback{};
    std::optional<OperationPoint> operationPoint{};
    std::optional<std::int64_t> revision{};
    std::optional<std::string> shortLabel{};
    std::optional<std::string> title{};
    std::optional<std::string> completedAt{};
    std::optional<std::string> error{};
    std::optional<std::string> executionId{};
    std::optional<ResultKindEnum> resultKind{};
    std::optional<ExecutionStatus> status{};
    std::optional<std::string> text{};
    std::optional<std::int64_t> timeSavedMinutes{};
    std::optional<std::vector<RunUpdate>> updates{};
    std::optional<bool> useful{};

    friend bool operator==(const ChatEntry&, const ChatEntry&);
};
TORVANE_DESCRIBE_RECORD(ChatEntry, (kind, message, createdAt, feedback, operationPoint, revision,
                                    shortLabel, title, completedAt, error, executionId, resultKind,
                                    status, text, timeSavedMinutes, updates, useful))

// One suggestion revision or run in summary form; `message` is always text here.
struct RevisionEntry {
    std::string createdAt;
    std::optional<std::string> feedback{};
    FluffyKind kind{};
    std::optional<std::string> message{};
    std::optional<OperationPoint> operationPoint{};
    std::int64_t revision = 0;
    std::string shortLabel;
    std::optional<std::string> title{};
    std::optional<std::string> completedAt{};
    std::optional<std::string> error{};
    std::optional<std::string> executionId{};
    std::optional<ResultKindEnum> resultKind{};
    std::optional<ExecutionStatus> status{};
    std::optional<std::string> text{};
    std::optional<std::int64_t> timeSavedMinutes{};
    std::optional<std::vector<RunUpdate>> updates{};
    std::optional<bool> useful{};

    friend bool operator==(const RevisionEntry&, const RevisionEntry&);
};
TORVANE_DESCRIBE_RECORD(RevisionEntry,
                        (createdAt, feedback, kind, message, operationPoint, revision, shortLabel,
                         title, completedAt, error, executionId, resultKind, status, text,
                         timeSavedMinutes, updates, useful))

// The suggestion behind a chat.
struct RevisionSnapshot {
    std::optional<std::string> groundedAt{};
    std::optional<std::string> grounding{};
    std::optional<bool> morningBrief{};
    std::optional<bool> reminder{};
    std::optional<std::string> repeats{};
    std::vector<RevisionEntry> revisions;
    std::optional<std::string> showAt{};
    std::optional<std::string> shownAt{};
    std::string updatedAt;

    friend bool operator==(const RevisionSnapshot&, const RevisionSnapshot&);
};
TORVANE_DESCRIBE_RECORD(RevisionSnapshot, (groundedAt, grounding, morningBrief, reminder, repeats,
                                           revisions, showAt, shownAt, updatedAt))

// The screen attached to a chat.
struct ChatScreen {
    std::optional<std::string> appName{};
    std::optional<std::string> capturedAt{};
    bool hasScreenshot = false;
    std::optional<std::string> windowTitle{};

    friend bool operator==(const ChatScreen&, const ChatScreen&);
};
TORVANE_DESCRIBE_RECORD(ChatScreen, (appName, capturedAt, hasScreenshot, windowTitle))

// What the user did when engaging with a chat.
enum class ChatEngagementKind { answered, ran, replied };
template <>
struct EnumTable<ChatEngagementKind> {
    static constexpr std::string_view name = "ChatEngagementKind";
    static constexpr EnumEntry<ChatEngagementKind> entries[] = {
        {ChatEngagementKind::answered, "answered"},
        {ChatEngagementKind::ran, "ran"},
        {ChatEngagementKind::replied, "replied"},
    };
};

// One moment at which the user engaged with a chat.
struct ChatEngagement {
    std::string at;
    ChatEngagementKind kind{};
    std::optional<std::string> text{};

    friend bool operator==(const ChatEngagement&, const ChatEngagement&);
};
TORVANE_DESCRIBE_RECORD(ChatEngagement, (at, kind, text))

// The full record of one chat: result of "chat.get", element of a ChatUpdate's `chats`.
struct Chat {
    std::string createdAt;
    std::vector<ChatEngagement> engagements;
    // Oldest first; the first `sharedEntries` came with a share
    std::vector<ChatEntry> entries;
    std::optional<std::string> hiddenAt{};
    std::string id;
    bool isUnread = false;
    std::optional<std::string> latestUpdateAt{};
    // Each message is shared, never changed: the thread's rows point at it rather than copy it,
    // and a message that changes comes as another.
    std::vector<Shared<ChatMessage>> messages;
    std::optional<std::string> readThroughAt{};
    std::optional<std::string> savedAt{};
    std::optional<ChatScreen> screen{};
    std::optional<std::string> sharedBy{};
    std::optional<std::int64_t> sharedEntries{};
    std::optional<std::string> shortLabel{};
    std::optional<RevisionSnapshot> suggestion{};
    std::vector<std::string> textedAt;
    std::string title;
    std::string updatedAt;

    // The ids of the messages that came with a share: those of the message entries (record
    // form) among the first `sharedEntries` entries; none without `sharedEntries`.
    std::vector<std::string> sharedMessageIds() const;

    friend bool operator==(const Chat&, const Chat&);
};
TORVANE_DESCRIBE_RECORD(Chat, (createdAt, engagements, entries, hiddenAt, id, isUnread,
                               latestUpdateAt, messages, readThroughAt, savedAt, screen, sharedBy,
                               sharedEntries, shortLabel, suggestion, textedAt, title, updatedAt))

} // namespace torvane::contracts
