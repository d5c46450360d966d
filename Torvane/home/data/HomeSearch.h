#pragma once
// A finished Home search: its trimmed query and the ids of the items that match it. Matching is
// pure, so the model runs it on copies away from the GUI thread.

#include "Torvane/home/data/HomeItem.h"

#include <set>
#include <string>
#include <vector>

namespace torvane::home {

struct HomeSearch {
    std::string query;
    std::set<std::string> matches;

    // The items that match `query`: whose chat the host found, or whose title, short title, text
    // or a suggestion revision's title, message or feedback holds it, whatever the case.
    static HomeSearch matching(const std::string& query, const std::set<std::string>& chatMatches,
                               const HomeItemList& items);

    friend bool operator==(const HomeSearch&, const HomeSearch&) = default;
};

} // namespace torvane::home
