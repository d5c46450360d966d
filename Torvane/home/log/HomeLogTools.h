#pragma once
// The actions on one message, group of messages or Home item that the log's cards and the chat
// views offer (copy, save, archive, edit, delete, share, feedback, run and dismiss a suggestion):
// the menu's items and when each is shown and enabled, the deletion confirmations, the share
// label, the attempt a feedback report names, and what a suggestion message shows once the
// suggestion is no longer active (its label, its run label and the status line under a thread).
//
// GUI thread only.

#include "Torvane/contracts/ChatRecords.h"
#include "Torvane/contracts/SuggestionRecords.h"
#include "Torvane/home/log/HomeLogLayout.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace torvane::home {

// A deletion waiting for the person's confirmation.
struct MessageDeletion {
    struct Message {
        std::string id;
        friend bool operator==(const Message&, const Message&) = default;
    };
    struct Thread {
        friend bool operator==(const Thread&, const Thread&) = default;
    };
    std::variant<Message, Thread> value;

    std::string title() const;
    std::string detail() const;
    friend bool operator==(const MessageDeletion&, const MessageDeletion&) = default;
};

namespace MessageToolsRules {

enum class Action {
    runSuggestion,
    dismissSuggestion,
    copy,
    save,
    unsave,
    editMessage,
    deleteMessage,
    archive,
    unarchive,
    deleteThread,
    sendFeedback,
    share,
};

struct MenuItem {
    // A divider has no label.
    bool divider = false;
    std::string label;
    std::string symbol;
    bool enabled = true;
    std::optional<Action> action{};
    // The analytics action name.
    std::string track;
    friend bool operator==(const MenuItem&, const MenuItem&) = default;
};

struct MenuInput {
    std::optional<contracts::Suggestion> suggestion{};
    bool hides = false;
    bool besideIcons = false;
    bool archives = false;
    bool hasChat = false;
    bool isSaved = false;
    bool isHidden = false;
    bool isRunning = false;
    bool copiesGroup = false;
    bool hasEditID = false;
    bool hasShareID = false;
    bool sharesChat = false;
    bool sharesRange = false;
    bool isDismissing = false;
    std::optional<SuggestionActionState> actionState{};
};

std::vector<MenuItem> menu(const MenuInput& input);

// "Share chat", "Share messages" for a range, else "Share message".
std::string shareLabel(bool sharesChat, bool sharesRange);

// The run the feedback is about: the last run entry's execution id.
std::optional<std::string> attemptID(const std::vector<contracts::RevisionEntry>& entries);

// "Dismissed" for a rejected suggestion, "Expired" for an expired one.
std::optional<std::string> inactiveLabel(const contracts::Suggestion& suggestion);
// The run entry's words by the suggestion's action state.
std::string runLabel(std::optional<SuggestionActionState> state);

// What the status line under a thread's suggestion says.
struct Status {
    // "Dismissed" (symbol "xmark"), "Accepted" ("checkmark"), "Expired" (no symbol), or none.
    std::optional<std::string> outcome{};
    std::string outcomeSymbol;
    std::optional<std::string> accessMessage{};
    // Draws nothing at all.
    bool empty() const { return !outcome && !accessMessage; }
    friend bool operator==(const Status&, const Status&) = default;
};
// `accessMessage` is the feed's text for missing access; a thread that already ran keeps none.
Status status(const contracts::Suggestion& suggestion,
              const std::vector<contracts::RevisionEntry>& entries,
              const std::optional<std::string>& accessMessage);

// The message's action strip shows: hovered, first of its group, not scrolling, not thinking.
bool stripVisible(bool hovered, bool continues, bool scrolling, bool thinking);

} // namespace MessageToolsRules

} // namespace torvane::home
