#pragma once
// What the dock's record and the pill state of one Home item both read, read once: the summary
// and thread of its chat, the feed's suggestion of the same id, whether it runs, whether it has a
// result, and its latest run. GUI thread only.

#include "Torvane/contracts/ChatListRecords.h"
#include "Torvane/contracts/SuggestionRecords.h"
#include "Torvane/home/data/HomeExecutionActivity.h"
#include "Torvane/home/data/HomeItem.h"

#include <optional>

namespace torvane::home {
class HomeModel;
}

namespace torvane::overlays {

struct ItemFacts {
    const home::HomeModel& home;
    const home::HomeItem& item;
    const contracts::ChatSummary* summary = nullptr;
    std::optional<contracts::ThreadState> thread;
    const contracts::Suggestion* suggestion = nullptr;
    bool running = false;
    bool hasResult = false;
    std::optional<home::HomeExecutionActivity> latest;

    static ItemFacts of(const home::HomeModel& home, const home::HomeItem& item);
};

} // namespace torvane::overlays
