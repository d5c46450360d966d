#pragma once
// The facts about one Home item from which the dock decides whether to show it, how it may be
// dismissed and which controls its card offers; the overlay cards and the Home log apply the
// same rules. Filled from the chat, run, suggestion and Home models by `of`, which only reads
// them; the version a dismissal remembers names the item's latest activity, so a new run, reply
// or activity brings a dismissed item back.
//
// GUI thread only.

#include "Torvane/contracts/ChatListRecords.h"
#include "Torvane/contracts/SuggestionRecords.h"
#include "Torvane/home/data/HomeItem.h"

#include <optional>
#include <string>

namespace torvane::home {
class HomeModel;
}

namespace torvane::overlays {

struct ItemFacts;

struct PillState {
    enum class Dismissal { rejectSuggestion, hideActivity };

    std::optional<contracts::ThreadState> thread;
    bool isRunning = false;
    std::optional<contracts::SuggestionState> suggestion;
    // An access check (not for the walkthrough's suggestion) or a run of it is under way.
    bool suggestionIsBusy = false;
    bool hasResult = false;
    // The latest activity: its key (a run, a finished run, the chat or an ended meeting), "|"
    // and the item's activity stamp.
    std::optional<std::string> activityVersion;
    std::optional<std::string> dismissedVersion;
    bool isUpcoming = false;
    bool isHidden = false;
    std::optional<home::Instant> activityDate;
    std::optional<home::Instant> ageCutoff;

    static PillState of(const home::HomeItem& item, const home::HomeModel& home,
                        std::optional<std::string> dismissedVersion = std::nullopt,
                        std::optional<home::Instant> ageCutoff = std::nullopt);
    // From what was read of the item already.
    static PillState of(const ItemFacts& facts, std::optional<std::string> dismissedVersion,
                        std::optional<home::Instant> ageCutoff);

    // The thread waits for the user's answer.
    bool needsInput() const;
    // The card still offers the suggestion's run.
    bool offersSuggestion() const;
    // What the card's input does: steer, reply, answer or run.
    contracts::ThreadControls controls() const;
    // What dismissing the item does; none when it cannot be dismissed.
    std::optional<Dismissal> dismissal() const;
    // The version a hide from a card remembers; none while nothing can be hidden.
    std::optional<std::string> dismissalVersion() const;

    friend bool operator==(const PillState&, const PillState&) = default;

private:
    // The user has not acted on the suggestion (hidden, shown or expired).
    bool isUntouched() const;
};

} // namespace torvane::overlays
