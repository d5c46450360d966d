#pragma once
// Renders each snapshot as the text the agent receives: the changed elements against the
// app's previous snapshot when the two can be compared, else the full outline with the
// reason in a fixed word.

#include "KinestoKit/snapshot/AppSnapshot.h"

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace kinesto {

class SnapshotDiffEmitter {
public:
    struct Baseline {
        std::string snapshotID;
        AppSnapshot snapshot;
    };

    // `makeID` gives the snapshot ids (a new upper-case UUID each call by default).
    explicit SnapshotDiffEmitter(std::function<std::string()> makeID = {});

    std::string render(const AppSnapshot& snapshot, bool disableDiff = false,
                       const std::optional<std::string>& sinceSnapshotID = std::nullopt);

    const std::map<std::string, Baseline>& baselines() const { return baselines_; }

private:
    std::map<std::string, Baseline> baselines_;
    std::function<std::string()> makeID_;
};

} // namespace kinesto
