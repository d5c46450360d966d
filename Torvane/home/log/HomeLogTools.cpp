#include "Torvane/home/log/HomeLogTools.h"

namespace torvane::home {

std::string MessageDeletion::title() const {
    return std::holds_alternative<Message>(value) ? "Delete this message?" : "Delete this thread?";
}

std::string MessageDeletion::detail() const {
    return std::holds_alternative<Message>(value)
               ? "Torvane\u2019s reply goes with it, and Torvane forgets both. This can\u2019t be "
                 "undone."
               : "What it made goes with it, and its share links stop working. This can\u2019t be "
                 "undone.";
}

namespace MessageToolsRules {

using State = SuggestionActionState;

std::vector<MenuItem> menu(const MenuInput& in) {
    std::vector<MenuItem> out;
    const bool closable = in.suggestion && in.suggestion->state.close.has_value();
    const bool threadControls = in.besideIcons && !in.hides && closable;
    if (in.suggestion && !(in.besideIcons && closable)) {
        if (in.suggestion->state.canRun) {
            out.push_back({false, "Run suggestion", "checkmark",
                           in.actionState == State::execute && !in.isDismissing,
                           Action::runSuggestion, "run_suggestion"});
        }
        if (closable) {
            const bool busy = in.actionState == State::checkingAccess ||
                              in.actionState == State::executing || in.isDismissing;
            out.push_back({false, "Dismiss suggestion", "xmark", !busy, Action::dismissSuggestion,
                           "dismiss_suggestion"});
        }
        out.push_back({true, "", "", true, std::nullopt, ""});
    }
    out.push_back({false, in.copiesGroup ? "Copy messages" : "Copy message", "doc.on.doc", true,
                   Action::copy, "copymessage"});
    if (threadControls && in.hasChat) {
        if (in.isSaved) {
            out.push_back({false, "Unsave", "bookmark.fill", true, Action::unsave, "unsave"});
        } else {
            out.push_back(
                {false, "Save for later", "bookmark", true, Action::save, "save_for_later"});
        }
    }
    if (in.hasEditID) {
        out.push_back({false, "Edit message", "pencil", true, Action::editMessage, "edit_message"});
        out.push_back({false, "Delete message\u2026", "trash", true, Action::deleteMessage,
                       "delete_message"});
    }
    if ((in.hides || threadControls || in.archives) && in.hasChat) {
        if (in.isHidden) {
            out.push_back({false, "Unarchive thread", "tray.and.arrow.up", true, Action::unarchive,
                           "unhide_thread"});
        } else {
            out.push_back({false, "Archive thread", "archivebox", !in.isRunning, Action::archive,
                           "hide_thread"});
        }
    }
    if (in.hasChat) {
        out.push_back(
            {false, "Delete thread\u2026", "trash", true, Action::deleteThread, "delete_thread"});
    }
    if (!(in.besideIcons && in.hides)) {
        out.push_back({true, "", "", true, std::nullopt, ""});
        out.push_back({false, "Send feedback\u2026", "exclamationmark.bubble", true,
                       Action::sendFeedback, "send_feedback"});
        if (in.hasChat && in.hasShareID) {
            out.push_back({false, shareLabel(in.sharesChat, in.sharesRange) + "\u2026",
                           "square.and.arrow.up", true, Action::share, "share"});
        }
    }
    return out;
}

std::string shareLabel(bool sharesChat, bool sharesRange) {
    if (sharesChat) {
        return "Share chat";
    }
    return sharesRange ? "Share messages" : "Share message";
}

std::optional<std::string> attemptID(const std::vector<contracts::RevisionEntry>& entries) {
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (it->kind == contracts::FluffyKind::execution) {
            return it->executionId;
        }
    }
    return std::nullopt;
}

std::optional<std::string> inactiveLabel(const contracts::Suggestion& suggestion) {
    switch (suggestion.state.phase) {
    case contracts::SuggestionPhase::rejected:
        return "Dismissed";
    case contracts::SuggestionPhase::expired:
        return "Expired";
    default:
        return std::nullopt;
    }
}

std::string runLabel(std::optional<SuggestionActionState> state) {
    if (state == State::grantAccess) {
        return "Grant access to run suggestion";
    }
    if (state == State::execute || state == State::executing) {
        return "Run suggestion";
    }
    return "Check access to run suggestion";
}

Status status(const contracts::Suggestion& suggestion,
              const std::vector<contracts::RevisionEntry>& entries,
              const std::optional<std::string>& accessMessage) {
    Status s;
    const bool ran = std::any_of(entries.begin(), entries.end(), [](const auto& e) {
        return e.kind == contracts::FluffyKind::execution;
    });
    if (!ran) {
        s.accessMessage = accessMessage;
    }
    switch (suggestion.state.phase) {
    case contracts::SuggestionPhase::rejected:
        s.outcome = "Dismissed";
        s.outcomeSymbol = "xmark";
        break;
    case contracts::SuggestionPhase::ran:
        s.outcome = "Accepted";
        s.outcomeSymbol = "checkmark";
        break;
    case contracts::SuggestionPhase::expired:
        s.outcome = "Expired";
        break;
    default:
        break;
    }
    return s;
}

bool stripVisible(bool hovered, bool continues, bool scrolling, bool thinking) {
    return hovered && !continues && !scrolling && !thinking;
}

} // namespace MessageToolsRules

} // namespace torvane::home
