#pragma once
// The chat folders' seven local settings, kept as one JSON object under the user default
// "homeOrganization". Reading is all or nothing: a value that is not an object, or a key whose
// value has another JSON type than its setting, gives every setting its default; a missing or
// null key gives that one setting its default.

#include "Torvane/core/UserDefaults.h"
#include "Torvane/home/folders/FolderPalette.h"

#include <cstdint>
#include <optional>
#include <string>

namespace torvane::home::organization {

struct FolderSettings {
    static constexpr const char* key = "homeOrganization";
    // The sidebar's widths, before the Home's zoom.
    static constexpr double minimumSidebarWidth = 230;
    static constexpr double maximumSidebarWidth = 380;

    bool enabled = true;
    bool sidebarShown = true;
    double sidebarWidth = minimumSidebarWidth;
    FolderPalette palette = FolderPalette::earth;
    std::int64_t firstRunThreshold = 20;
    bool asksBeforeRemovingFolder = true;
    bool showsSuggestions = true;

    // The settings in a stored text; the width clamped into the sidebar's widths, an unknown
    // palette name (letter case counts) read as earth.
    static FolderSettings read(const std::optional<std::string>& text);
    // Compact JSON with all seven keys.
    std::string write() const;

    static FolderSettings load(const identity::UserDefaults& defaults);
    void save(identity::UserDefaults& defaults) const;

    friend bool operator==(const FolderSettings&, const FolderSettings&) = default;
};

// The stored form: every key may be missing, so that a missing key is told from a present one.
struct StoredFolderSettings {
    std::optional<bool> enabled;
    std::optional<bool> sidebarShown;
    std::optional<double> sidebarWidth;
    std::optional<std::string> palette;
    std::optional<std::int64_t> firstRunThreshold;
    std::optional<bool> asksBeforeRemovingFolder;
    std::optional<bool> showsSuggestions;
};

} // namespace torvane::home::organization

namespace torvane::contracts {
TORVANE_DECLARE_RECORD_CODEC(home::organization::StoredFolderSettings)
}
