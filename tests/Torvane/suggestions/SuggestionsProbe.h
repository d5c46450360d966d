#pragma once
// Sets the suggestion feed's state for the tests of the models built on it (the Home, the log),
// as the host's snapshots and the feed's own runs would: a suggestion list taken as a confirmed
// snapshot, and run requests as the feed keeps them.

#include "Torvane/suggestions/SuggestionsModel.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace torvane::suggestions {

class SuggestionsProbe {
public:
    // A snapshot of `list` from the host, or none.
    static void takeList(SuggestionsModel& feed,
                         std::optional<std::vector<contracts::Suggestion>> list) {
        if (!list) {
            feed.takeConfirmed(std::nullopt);
            return;
        }
        contracts::SuggestionsSnapshot snapshot;
        snapshot.suggestions = std::move(*list);
        feed.takeConfirmed(std::optional(std::move(snapshot)));
    }
    static void takeSnapshot(SuggestionsModel& feed, contracts::SuggestionsSnapshot snapshot) {
        feed.takeConfirmed(std::optional(std::move(snapshot)));
    }
    // Dismissals made here: suggestion id to the `updatedAt` dismissed.
    static void setDismissedVersions(SuggestionsModel& feed,
                                     std::map<std::string, std::string> dismissed) {
        feed.setDismissedVersions(std::move(dismissed));
    }
    static void setExecutionRequests(SuggestionsModel& feed,
                                     std::map<std::string, SuggestionExecutionRequest> requests) {
        feed.setExecutionRequests(std::move(requests));
    }
};

} // namespace torvane::suggestions
