#include "Torvane/overlays/cards/CardActionRows.h"

namespace torvane::overlays {

using suggestions::SuggestionActionState;

SuggestionRow suggestionRow(SuggestionActionState state, bool hasOpenChat, bool hasDismissal) {
    SuggestionRow row;
    row.showsDismiss = hasDismissal;
    switch (state) {
    case SuggestionActionState::checkAccess:
    case SuggestionActionState::checkingAccess:
    case SuggestionActionState::grantAccess:
        // The access prompt sits in the card's text: the row only lets the card go.
        row.dismissOnly = true;
        return row;
    case SuggestionActionState::execute:
    case SuggestionActionState::executing:
        break;
    }
    row.showsOpenChat = hasOpenChat;
    row.showsRun = true;
    row.runEnabled = state == SuggestionActionState::execute;
    row.runSpins = state == SuggestionActionState::executing;
    return row;
}

ResultRow resultRow(bool hasOpenThread, bool hasOpenResult, bool hasDismissal) {
    ResultRow row;
    row.showsOpenThread = hasOpenThread;
    row.showsOpenResult = hasOpenResult;
    row.showsDismiss = hasDismissal;
    row.showsGroup = hasOpenResult || hasDismissal;
    return row;
}

TextButtonLook textButtonLook(bool enabled, bool hovered, bool pressed) {
    TextButtonLook look;
    look.backgroundOpacity = enabled && hovered ? 0.18 : 0.08;
    look.opacity = !enabled ? 0.5 : pressed ? 0.65 : 1;
    return look;
}

std::optional<SuggestionActionState> suggestionActionState(std::string_view name) {
    for (auto state : {SuggestionActionState::checkAccess, SuggestionActionState::checkingAccess,
                       SuggestionActionState::grantAccess, SuggestionActionState::execute,
                       SuggestionActionState::executing}) {
        if (suggestions::name(state) == name) {
            return state;
        }
    }
    return std::nullopt;
}

} // namespace torvane::overlays
