#pragma once
// One agent run as the Home shows it, in the thread, in the log's status line, in the dock and on
// the overlay cards: from a run entry of the chat's history, merged with what the chat and runs
// models know while it runs, or from a run the user has just asked for.

#include "Torvane/contracts/ChatListRecords.h"
#include "Torvane/contracts/ExecutionRecords.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace torvane::home {

struct HomeExecutionActivity {
    std::string id;
    std::string createdAt;
    std::string label;
    contracts::ExecutionStatus status{};
    std::optional<std::string> error{};
    std::optional<contracts::Execution> execution{};
    std::optional<std::string> progress{};
    std::optional<contracts::ChatActivity> stream{};
    std::optional<std::string> resultText{};
    bool needsInput = false;
    std::optional<std::int64_t> timeSavedMinutes{};
    std::optional<bool> useful{};
    std::vector<contracts::ChatActivityEntry> updates{};

    bool isActive() const {
        return status == contracts::ExecutionStatus::pending ||
               status == contracts::ExecutionStatus::running;
    }
    // "Starting Flights…", "Working on Flights…", "Flights is ready.", "Couldn’t complete
    // Flights.", "Stopped Flights.".
    std::string text() const;
    // A failed run's status line and its error; none for every other status.
    std::optional<std::string> failure() const;
    // The follow-ups (lower case) after which the run went on working.
    std::set<std::string> resumedAfter() const;

    // The run a revision entry records, without live state; none for a suggestion entry or an
    // entry without a run id or status.
    static std::optional<HomeExecutionActivity> of(const contracts::RevisionEntry& entry);
};

} // namespace torvane::home
