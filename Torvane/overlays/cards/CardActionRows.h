#pragma once
// What the fixed rows under a card show: the row under a live suggestion (open the chat, run it,
// dismiss; only the dismiss control while its access is still open), the row under a finished
// run (open the thread, open the result, dismiss), and the look of the cards' text buttons in
// their states. The views draw what these say.

#include "Torvane/home/window/HomeSizes.h"
#include "Torvane/suggestions/SuggestionActions.h"

#include <optional>
#include <string_view>

namespace torvane::overlays {

// The suggestion's row.
struct SuggestionRow {
    // Only the dismiss row (the dismiss button at the trailing edge, or nothing).
    bool dismissOnly = false;
    bool showsOpenChat = false;
    bool showsRun = false;
    // The run button can be pressed (not while the run starts).
    bool runEnabled = false;
    // A spinner stands in the run button's place while the run starts.
    bool runSpins = false;
    bool showsDismiss = false;
};
SuggestionRow suggestionRow(suggestions::SuggestionActionState state, bool hasOpenChat,
                            bool hasDismissal);

// The finished run's row.
struct ResultRow {
    bool showsOpenThread = false;
    // The trailing group: the open-result and dismiss buttons.
    bool showsGroup = false;
    bool showsOpenResult = false;
    bool showsDismiss = false;
};
ResultRow resultRow(bool hasOpenThread, bool hasOpenResult, bool hasDismissal);

// A text button's look: its background's opacity of the primary colour and its own opacity.
struct TextButtonLook {
    double backgroundOpacity = 0.08;
    double opacity = 1;
    bool operator==(const TextButtonLook&) const = default;
};
TextButtonLook textButtonLook(bool enabled, bool hovered, bool pressed);

// A row of one toolbar group: the group's 36 points at the button scale and the row's padding.
inline double actionRowHeight(const home::HomeCardSizes& card) {
    return 36 * card.buttonScale() + 2 * card.optionEnds();
}

// A state by the name the views use ("execute", ...); none for another name.
std::optional<suggestions::SuggestionActionState> suggestionActionState(std::string_view name);

} // namespace torvane::overlays
