#pragma once
// The Home's filter choices, the filter state of one item and the number of items per state.

#include <string>

namespace torvane::home {

struct HomeFilters {
    // Which state an item is in for the filters.
    enum class State { current, dismissed, expired, hidden, result };

    bool dismissed = false;
    bool expired = false;
    bool hidden = false;
    bool results = false;

    int count() const { return int(dismissed) + int(expired) + int(hidden) + int(results); }
    // "Including dismissed · Including archived", empty with no choice made.
    std::string summary() const;
    // With results only, only results pass; else current items and results always pass and the
    // other states when their choice is on.
    bool includes(State state) const;

    // A running item is never hidden, dismissed or expired; a result outranks dismissed and
    // expired but not an archived item that is not running.
    static State state(bool isHidden, bool isDismissed, bool isExpired, bool isRunning,
                       bool hasResult);

    friend bool operator==(const HomeFilters&, const HomeFilters&) = default;
};

struct HomeFilterCounts {
    int dismissed = 0;
    int expired = 0;
    int hidden = 0;
    int results = 0;
    friend bool operator==(const HomeFilterCounts&, const HomeFilterCounts&) = default;
};

} // namespace torvane::home
