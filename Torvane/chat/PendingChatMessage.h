#pragma once
// A message the user sent from this app that the runtime's chat does not hold yet: shown at once,
// under its own id, with how far its delivery got.

#include "Torvane/chat/ComposerAttachment.h"
#include "Torvane/contracts/ChatRecords.h"

#include <QUuid>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvane::chat {

// Where a card or message was shown or written, in this order.
enum class PresentedIn { cursor, pill, home, peek, highlight };

// The case name that analytics reports ("cursor", "pill", "home", "peek", "highlight").
std::string_view name(PresentedIn place);
// The place of that name; none for any other text.
std::optional<PresentedIn> presentedInNamed(std::string_view text);

// The two text forms of a message id: upper case travels to the runtime as the client message id
// and is the id a pending message shows under; lower case keys the model's per-message maps and
// analytics. Comparisons with the runtime's ids ignore case.
std::string upperID(const QUuid& id);
std::string lowerID(const QUuid& id);
std::string lowered(std::string_view text);
bool sameID(std::string_view a, std::string_view b);

struct PendingChatMessage {
    // Stamped when the message is made and never changed: ISO-8601 in UTC with milliseconds.
    PendingChatMessage(std::string createdAt, std::string text, QUuid id = QUuid::createUuid())
        : id(id)
        , text(std::move(text))
        , createdAt_(std::move(createdAt)) {}

    QUuid id;
    // As sent: trimmed of white space and line breaks at both ends; after the upload of its files
    // it ends in their attachment lines.
    std::string text;
    // Files still to upload; empty once uploaded.
    std::vector<ComposerAttachment> attachments;
    bool currentScreen = false;
    bool accepted = false;
    // Set: the send failed for this reason.
    std::optional<std::string> error;
    // Accepted, but the runtime's chat never showed it.
    bool unanswered = false;
    // For an edit: the runtime id of the message it replaces.
    std::optional<std::string> replacing;
    PresentedIn presentedIn = PresentedIn::home;
    bool newThread = false;

    const std::string& createdAt() const { return createdAt_; }
    std::string upperID() const { return chat::upperID(id); }
    std::string lowerID() const { return chat::lowerID(id); }

    // "Not sent: " and the error, or the text of an unanswered message; none while it is on its
    // way or accepted.
    std::optional<std::string> failure() const;
    // The message as a chat message for display: the upper-case id, role user, no turn.
    contracts::ChatMessage chatMessage() const;

private:
    std::string createdAt_;
};

} // namespace torvane::chat
