#pragma once
// The problems list at the top of the versions pane: everything that keeps the runtime's versions
// from working as chosen, each with the command that resolves it, and the pane's last error. The
// texts come from the runtime or the failed request and are shown unchanged.

#include "Torvane/contracts/VersionsRecords.h"

#include <QList>
#include <QVariantMap>
#include <optional>
#include <string>
#include <vector>

namespace torvane::settings::versions {

struct ProblemEntry {
    enum class Kind { file, pick, problem, removable, error };
    Kind kind = Kind::problem;
    // Unique in the list: the kind, and the text or name that tells entries of a kind apart.
    std::string key;
    std::string text;
    // The command's label; empty for an entry without one.
    std::string command;
    // The version a "Remove" deletes.
    std::string name;
    // False for "Forget" while there are unsaved edits, which `help` then explains.
    bool enabled = true;
    std::string help;

    bool operator==(const ProblemEntry&) const = default;
};

inline constexpr const char* forgetHelp = "Save or discard your changes first.";

// The entries in the list's order: the unreadable file, the picked version that can't run, the
// general problems, the versions to remove, the last error. Empty when there is nothing to show.
std::vector<ProblemEntry> problemEntries(const VersionsStatus& status,
                                         const std::optional<std::string>& error, bool edited);

// The entries as rows of a list model: roles "key", "kind" ("file", "pick", "problem",
// "removable", "error"), "text", "command", "name", "available" and "help".
QList<QVariantMap> problemRows(const std::vector<ProblemEntry>& entries);

} // namespace torvane::settings::versions
