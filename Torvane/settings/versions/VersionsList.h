#pragma once
// The versions list of the versions pane's other tab: every version the runtime knows, the one
// that runs marked, with its run, copy and delete commands, and the saved data snapshots; the
// "Copy as code" entry of a version; and the rule of the new-version sheet.

#include "Torvane/contracts/VersionsRecords.h"

#include <QString>
#include <optional>
#include <string>
#include <vector>

namespace torvane::settings::versions {

inline constexpr const char* saveFirst = "Save or discard your changes first.";

struct ListedVersion {
    std::string name;
    bool running = false;
    // "Can’t run: " and the first problem, with all of them as help; empty when it can run.
    std::string problem;
    std::string problemHelp;
    std::string description;
    // "Yours" or "In the code".
    std::string origin;
    bool runEnabled = true;
    std::string runHelp;
    // Only a version of the user's own has the menu.
    bool mine = false;
    // "Delete, with its data…" (which asks first) or "Delete" (at once).
    std::string deleteLabel;
    bool asks = false;
    bool deleteEnabled = true;
    // The menu's note while the running version holds unsaved edits.
    bool note = false;

    bool operator==(const ListedVersion&) const = default;
};

// The rows in the runtime's order; `edited`: the running version holds unsaved edits.
std::vector<ListedVersion> listed(const VersionsStatus& status, bool edited);

// "Delete “x” and its separate data?" and "Delete the snapshot “s”?".
std::string deleteVersionTitle(const std::string& name);
std::string deleteSnapshotTitle(const std::string& name);

// The version's code entry: its name between straight apostrophes, ": ", its save parameters
// with every default written out (without its data choice) as compact JSON with the keys of
// every object sorted, and a comma. None when a text of it is not UTF-8.
std::optional<std::string> codeEntry(const VersionsStatus::Version& version,
                                     const VersionsStatus& status);
// A JSON string: quote, backslash and control characters escaped, "/" written as "\/", every
// other character as it is.
std::string jsonString(const std::string& text);

// ---- the new-version sheet --------------------------------------------------------------------

inline constexpr const char* nameRuleBroken = "A name is letters, digits, dashes and underscores.";
inline constexpr const char* nameTaken = "There\u2019s a version with this name.";
inline constexpr const char* descriptionTooLong = "A description is at most 300 characters.";

// The names a new version can't take: the versions' and the removable entries'.
std::vector<std::string> takenNames(const VersionsStatus& status);
// The first thing wrong with what is typed: the name as typed over its whole text, then whether
// it is taken (exactly), then the description's grapheme clusters before trimming.
std::optional<std::string> sheetProblem(const QString& name, const QString& description,
                                        const std::vector<std::string>& taken);

} // namespace torvane::settings::versions
