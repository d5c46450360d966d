#pragma once
// The desktop's list of recently used files (recently-used.xbel in the user's data folder),
// read for the applications that opened them: each application with the last time it used a
// file and how many times it did.

#include "platform/xdg/DesktopEntry.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvane::platform::xdg {

struct RecentApplicationUse {
    // The name the application registered under (often its desktop-entry id or program).
    std::string name;
    // Its command as registered, with field codes ("gedit %u").
    std::string exec;
    // The last use, in seconds since the Unix epoch.
    double lastUsed = 0;
    // How many uses the list counted, added up over the files.
    std::int64_t count = 0;

    friend bool operator==(const RecentApplicationUse&, const RecentApplicationUse&) = default;
};

// $XDG_DATA_HOME/recently-used.xbel (~/.local/share when unset).
std::optional<std::filesystem::path> recentlyUsedFile(const EnvironmentReader& environment);

// One record per application name (first seen first): the latest use and the sum of counts.
// A malformed file gives what was read before the fault; dates in ISO-8601 ("modified") or
// in seconds ("timestamp") are understood, entries without either are left out.
std::vector<RecentApplicationUse> parseRecentlyUsed(std::string_view xml);
std::vector<RecentApplicationUse> readRecentlyUsed(const std::filesystem::path& file);

// The program of a registered command: its first word without quotes, without its folder.
std::string recentProgramName(std::string_view exec);

} // namespace torvane::platform::xdg
