#pragma once
// The chat list: summaries, live status of running turns, thread states, and the updates and
// patches that change them.

#include "Torvane/contracts/BrowserRecords.h"
#include "Torvane/contracts/ChatRecords.h"
#include "Torvane/contracts/HeapOptional.h"
#include "Torvane/contracts/JsonCoding.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace torvane::contracts {

// What a thread offers the user.
enum class ThreadControls { answerInput, reply, runSuggestion, steer };
template <>
struct EnumTable<ThreadControls> {
    static constexpr std::string_view name = "ThreadControls";
    static constexpr EnumEntry<ThreadControls> entries[] = {
        {ThreadControls::answerInput, "answerInput"},
        {ThreadControls::reply, "reply"},
        {ThreadControls::runSuggestion, "runSuggestion"},
        {ThreadControls::steer, "steer"},
    };
};

// What a thread is about.
enum class ThreadKind { chat, execution, suggestion };
template <>
struct EnumTable<ThreadKind> {
    static constexpr std::string_view name = "ThreadKind";
    static constexpr EnumEntry<ThreadKind> entries[] = {
        {ThreadKind::chat, "chat"},
        {ThreadKind::execution, "execution"},
        {ThreadKind::suggestion, "suggestion"},
    };
};

// What a thread is doing.
enum class ThreadPhase { executing, idle, needsInput, thinking };
template <>
struct EnumTable<ThreadPhase> {
    static constexpr std::string_view name = "ThreadPhase";
    static constexpr EnumEntry<ThreadPhase> entries[] = {
        {ThreadPhase::executing, "executing"},
        {ThreadPhase::idle, "idle"},
        {ThreadPhase::needsInput, "needsInput"},
        {ThreadPhase::thinking, "thinking"},
    };
};

// A question that a running execution asks the user.
struct ExecutionInputRequest {
    // Present when the question asks for access to an operation point
    std::optional<OperationPoint> access{};
    std::string askedAt;
    std::string id;
    std::optional<std::vector<std::string>> options{};
    std::string question;
    std::optional<std::string> since{};

    // How the user can answer: an access grant when `access` is present; otherwise by the
    // options, trimmed and without blank ones: a free answer with none, a single proposed
    // value with one, a choice among two or more.
    struct AnswerForm {
        enum class Kind { accessGrant, freeAnswer, proposedValue, choice };
        Kind kind = Kind::freeAnswer;
        std::vector<std::string> options; // the trimmed, non-blank options
    };
    AnswerForm answerForm() const;

    friend bool operator==(const ExecutionInputRequest&, const ExecutionInputRequest&);
};
TORVANE_DESCRIBE_RECORD(ExecutionInputRequest, (access, askedAt, id, options, question, since))

// What one chat's thread is doing and which control it offers.
struct ThreadState {
    bool canStop = false;
    ThreadControls controls{};
    std::optional<ExecutionInputRequest> inputRequest{};
    ThreadKind kind{};
    ThreadPhase phase{};

    friend bool operator==(const ThreadState&, const ThreadState&);
};
TORVANE_DESCRIBE_RECORD(ThreadState, (canStop, controls, inputRequest, kind, phase))

// The kind of one step of a turn.
enum class ChatActivityEntryKind { action, commentary, followUp, reply };
template <>
struct EnumTable<ChatActivityEntryKind> {
    static constexpr std::string_view name = "ChatActivityEntryKind";
    static constexpr EnumEntry<ChatActivityEntryKind> entries[] = {
        {ChatActivityEntryKind::action, "action"},
        {ChatActivityEntryKind::commentary, "commentary"},
        {ChatActivityEntryKind::followUp, "followUp"},
        {ChatActivityEntryKind::reply, "reply"},
    };
};

// One step of a turn.
struct ChatActivityEntry {
    std::optional<std::string> app{};
    std::string detail;
    std::string group;
    std::string icon;
    std::string id;
    ChatActivityEntryKind kind{};
    std::optional<std::string> site{};
    BrowserTaskStatus status{};
    std::string text;

    friend bool operator==(const ChatActivityEntry&, const ChatActivityEntry&);
};
TORVANE_DESCRIBE_RECORD(ChatActivityEntry, (app, detail, group, icon, id, kind, site, status, text))

// The live activity of one turn; result of "chat.activity".
struct ChatActivity {
    // The client message id of the user message that started the turn
    std::string clientMessageId;
    std::vector<ChatActivityEntry> entries;
    BrowserTaskStatus status{};

    // This activity with a newer one of the same chat merged in: another turn replaces it; the
    // same turn without entries keeps the entries and takes the newer status; otherwise each
    // newer entry replaces the held entry of its id in place or is added at the end.
    ChatActivity merging(const ChatActivity& newer) const;

    friend bool operator==(const ChatActivity&, const ChatActivity&);
};
TORVANE_DESCRIBE_RECORD(ChatActivity, (clientMessageId, entries, status))

// The activities of a chat (by client message id) after the runtime sent `newer`: exactly the
// keys of `newer`, each activity merged into the held one of its key when there is one.
std::map<std::string, ChatActivity> merging(const std::map<std::string, ChatActivity>& held,
                                            const std::map<std::string, ChatActivity>& newer);

// The status tables of the chats, each keyed by chat id.
struct ChatStatus {
    std::map<std::string, ChatActivity> activity;
    std::map<std::string, std::string> failures;
    std::map<std::string, std::string> progress;

    friend bool operator==(const ChatStatus&, const ChatStatus&);
};
TORVANE_DESCRIBE_RECORD(ChatStatus, (activity, failures, progress))

// One chat of the list. The eight `suggestion…` members are the chat's suggestion
// (RevisionSnapshot) laid flat. The texts that most chats leave out (hidden, saved, shared by,
// the suggestion's) are kept on the heap when present: a Home holds a summary for each of
// thousands of chats.
struct ChatSummary {
    std::string createdAt;
    std::vector<ChatEngagement> engagements;
    std::vector<RevisionEntry> entries;
    std::optional<ChatMessage> firstMessage{};
    HeapOptional<std::string> hiddenAt{};
    std::string id;
    bool isUnread = false;
    std::optional<ChatMessage> lastMessage{};
    std::optional<std::string> latestUpdateAt{};
    std::int64_t messageCount = 0;
    std::optional<std::string> readThroughAt{};
    HeapOptional<std::string> savedAt{};
    HeapOptional<std::string> sharedBy{};
    std::optional<std::int64_t> sharedEntries{};
    std::optional<std::string> shortLabel{};
    HeapOptional<std::string> suggestionGroundedAt{};
    HeapOptional<std::string> suggestionGrounding{};
    std::optional<bool> suggestionMorningBrief{};
    std::optional<bool> suggestionReminder{};
    HeapOptional<std::string> suggestionRepeats{};
    HeapOptional<std::string> suggestionShowAt{};
    HeapOptional<std::string> suggestionShownAt{};
    HeapOptional<std::string> suggestionUpdatedAt{};
    std::vector<std::string> textedAt;
    std::string title;
    std::string updatedAt;

    // The chat's suggestion rebuilt from the flattened `suggestion…` members, its revisions
    // taken from `entries`; none when the summary carries no suggestion.
    std::optional<RevisionSnapshot> suggestion() const;

    friend bool operator==(const ChatSummary&, const ChatSummary&);
};
TORVANE_DESCRIBE_RECORD(ChatSummary,
                        (createdAt, engagements, entries, firstMessage, hiddenAt, id, isUnread,
                         lastMessage, latestUpdateAt, messageCount, readThroughAt, savedAt,
                         sharedBy, sharedEntries, shortLabel, suggestionGroundedAt,
                         suggestionGrounding, suggestionMorningBrief, suggestionReminder,
                         suggestionRepeats, suggestionShowAt, suggestionShownAt,
                         suggestionUpdatedAt, textedAt, title, updatedAt))

struct ChatPatch;

// The whole chat list; result of "chat.snapshot".
struct ChatSnapshot {
    // In the host's order, kept as the list order
    std::vector<ChatSummary> chats;
    ChatStatus status;
    // Keyed by chat id
    std::map<std::string, ThreadState> threads;

    // The chat list after a patch: summaries keep their places (removed ones dropped, patched
    // ones replaced), new summaries follow in the patch's order; thread states are replaced or
    // added, then those of removed chats dropped; a patch status replaces the failure and
    // progress tables whole and merges each activity into the held one of its chat.
    ChatSnapshot applying(const ChatPatch& patch) const;

    friend bool operator==(const ChatSnapshot&, const ChatSnapshot&);
};
TORVANE_DESCRIBE_RECORD(ChatSnapshot, (chats, status, threads))

// Changes to the chat list.
struct ChatPatch {
    // New or changed summaries
    std::vector<ChatSummary> chats;
    // Ids of chats that leave the list
    std::vector<std::string> removed;
    // Each table whole; when absent the held tables stay
    std::optional<ChatStatus> status{};
    std::map<std::string, ThreadState> threads;

    friend bool operator==(const ChatPatch&, const ChatPatch&);
};
TORVANE_DESCRIBE_RECORD(ChatPatch, (chats, removed, status, threads))

// Payload of "chat.updated" (under "update").
struct ChatUpdate {
    std::vector<Chat> chats;
    std::optional<ChatPatch> patch{};
    std::optional<ChatSnapshot> snapshot{};

    friend bool operator==(const ChatUpdate&, const ChatUpdate&);
};
TORVANE_DESCRIBE_RECORD(ChatUpdate, (chats, patch, snapshot))

} // namespace torvane::contracts
