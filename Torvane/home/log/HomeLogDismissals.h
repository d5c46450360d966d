#pragma once
// The dock's dismissal map as the log's "Dismiss thread" writes it: a Home item's id to the
// version of its activity that the person dismissed from the rail, kept whole under one
// preference. An entry for an item that no longer exists is dropped whenever the map is written
// or pruned, so the preference does not grow for ever.
//
// GUI thread only.

#include "Torvane/core/UserDefaults.h"

#include <map>
#include <set>
#include <string>

namespace torvane::home {

class HomeLogDismissals {
public:
    static constexpr const char* key = "ambientDockDismissedResultVersions";

    explicit HomeLogDismissals(identity::UserDefaults& defaults);

    const std::map<std::string, std::string>& versions() const { return versions_; }
    // Remembers `version` for the item (replacing an earlier one), drops the entries of items
    // not in `existing`, and writes the whole map.
    void dismiss(const std::string& itemID, const std::string& version,
                 const std::set<std::string>& existing);
    // Drops the entries of items not in `existing`; writes only when something went.
    bool prune(const std::set<std::string>& existing);

private:
    void write();

    identity::UserDefaults& defaults_;
    std::map<std::string, std::string> versions_;
};

} // namespace torvane::home
