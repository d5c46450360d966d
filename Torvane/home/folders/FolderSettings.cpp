#include "Torvane/home/folders/FolderSettings.h"

#include "Torvane/contracts/RecordCoding.h"

#include <algorithm>
#include <boost/describe/class.hpp>

namespace torvane::home::organization {
BOOST_DESCRIBE_STRUCT(StoredFolderSettings, (),
                      (enabled, sidebarShown, sidebarWidth, palette, firstRunThreshold,
                       asksBeforeRemovingFolder, showsSuggestions))
} // namespace torvane::home::organization

TORVANE_DEFINE_RECORD_CODEC(torvane::home::organization::StoredFolderSettings)

namespace torvane::home::organization {

FolderSettings FolderSettings::read(const std::optional<std::string>& text) {
    FolderSettings settings;
    if (!text) {
        return settings;
    }
    StoredFolderSettings stored;
    try {
        stored = contracts::decodeText<StoredFolderSettings>(*text);
    } catch (const std::exception&) {
        return settings; // unreadable: the defaults, and the stored text stays until a save
    }
    settings.enabled = stored.enabled.value_or(settings.enabled);
    settings.sidebarShown = stored.sidebarShown.value_or(settings.sidebarShown);
    if (stored.sidebarWidth) {
        settings.sidebarWidth =
            std::clamp(*stored.sidebarWidth, minimumSidebarWidth, maximumSidebarWidth);
    }
    if (stored.palette) {
        settings.palette =
            contracts::enumValue<FolderPalette>(*stored.palette).value_or(FolderPalette::earth);
    }
    settings.firstRunThreshold = stored.firstRunThreshold.value_or(settings.firstRunThreshold);
    settings.asksBeforeRemovingFolder =
        stored.asksBeforeRemovingFolder.value_or(settings.asksBeforeRemovingFolder);
    settings.showsSuggestions = stored.showsSuggestions.value_or(settings.showsSuggestions);
    return settings;
}

std::string FolderSettings::write() const {
    StoredFolderSettings stored;
    stored.enabled = enabled;
    stored.sidebarShown = sidebarShown;
    stored.sidebarWidth = sidebarWidth;
    stored.palette = std::string(contracts::jsonString(palette));
    stored.firstRunThreshold = firstRunThreshold;
    stored.asksBeforeRemovingFolder = asksBeforeRemovingFolder;
    stored.showsSuggestions = showsSuggestions;
    return contracts::encodeText(stored);
}

FolderSettings FolderSettings::load(const identity::UserDefaults& defaults) {
    return read(defaults.string(key));
}

void FolderSettings::save(identity::UserDefaults& defaults) const {
    defaults.set(key, write());
}

} // namespace torvane::home::organization
