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

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvane::home {
class HomeModel;
}

namespace torvane::overlays {

struct ItemFacts;

struct PillState {
    enum class Dismissal { rejectSuggestion, hideActivity };
    // Whether the rail may list the item, and why not.
    enum class Visibility {
        visible,
        rejectedSuggestion,
        expiredSuggestion,
        dismissedActivity,
        hiddenThread,
        upcoming,
        aged,
    };
    // How long after its last activity an item stays on the rail.
    enum class AgeLimit { oneHour, threeHours, oneDay };
    static constexpr AgeLimit defaultAgeLimit = AgeLimit::threeHours;
    static constexpr std::array<AgeLimit, 3> ageLimits{AgeLimit::oneHour, AgeLimit::threeHours,
                                                       AgeLimit::oneDay};
    // The stored text of a limit, its label and its length.
    static std::string_view rawValue(AgeLimit limit);
    static std::string_view label(AgeLimit limit);
    static std::chrono::seconds interval(AgeLimit limit);
    // The limit of a stored text; none for any other text.
    static std::optional<AgeLimit> ageLimitNamed(std::string_view text);
    // The rail lists at most this many items chosen by the rules.
    static constexpr int defaultItemLimit = 4;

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
    // The version a hide from the rail (or the Home log) remembers: while the item is active
    // "running|" or "input|" before its activity version, so a hide lasts until the run ends or
    // asks, and an idle item hidden comes back when it runs.
    std::optional<std::string> railDismissalVersion() const;
    Visibility visibility() const;
    // False only for a busy suggestion whose dismissal would reject it.
    bool canDismiss() const;

    // The visible items, those waiting for an answer first, each group in the input order, at
    // most `limit`.
    template <class T, class StateOf>
    static std::vector<T> visibleItems(const std::vector<T>& items, int limit, StateOf&& stateOf);

    friend bool operator==(const PillState&, const PillState&) = default;

private:
    // The user has not acted on the suggestion (hidden, shown or expired).
    bool isUntouched() const;
    // Running, or waiting for the user's answer.
    bool isActive() const;
    // `railDismissalVersion()` is `version`.
    bool railVersionIs(const std::string& version) const;
};

template <class T, class StateOf>
std::vector<T> PillState::visibleItems(const std::vector<T>& items, int limit, StateOf&& stateOf) {
    std::vector<T> waiting;
    std::vector<T> others;
    if (limit <= 0) {
        return {};
    }
    const auto wanted = static_cast<std::size_t>(limit);
    for (const auto& item : items) {
        if (waiting.size() == wanted) {
            // Enough waiting items: nothing later can come before them.
            break;
        }
        const PillState state = stateOf(item);
        if (state.visibility() != Visibility::visible) {
            continue;
        }
        if (state.needsInput()) {
            if (waiting.size() < wanted) {
                waiting.push_back(item);
            }
        } else if (others.size() < wanted) {
            others.push_back(item);
        }
    }
    const auto fromOthers = wanted - std::min(wanted, waiting.size());
    waiting.insert(waiting.end(), others.begin(),
                   others.begin() +
                       static_cast<std::ptrdiff_t>(std::min(fromOthers, others.size())));
    return waiting;
}

} // namespace torvane::overlays
