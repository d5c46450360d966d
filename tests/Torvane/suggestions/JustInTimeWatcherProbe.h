#pragma once
// Lets a test hand the just-in-time watcher a right-now list as an answer would, for the models
// that read the list without driving the watcher.

#include "Torvane/suggestions/JustInTimeWatcher.h"

namespace torvane::suggestions {

class JustInTimeWatcherProbe {
public:
    static void list(JustInTimeWatcher& watcher,
                     std::vector<contracts::JustInTimeSuggestion> suggestions) {
        watcher.setSuggestions(std::move(suggestions));
    }
    // An ask for the list is in flight, or no longer.
    static void loading(JustInTimeWatcher& watcher, bool loading) { watcher.setIsLoading(loading); }
};

} // namespace torvane::suggestions
