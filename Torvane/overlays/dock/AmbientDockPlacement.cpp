#include "Torvane/overlays/dock/AmbientDockPlacement.h"

#include <algorithm>

namespace torvane::overlays {

using platform::windows::DisplayScreen;

std::string_view rawValue(AmbientDockCorner corner) {
    return contracts::jsonString(corner);
}

std::optional<AmbientDockCorner> cornerNamed(std::string_view text) {
    return contracts::enumValue<AmbientDockCorner>(text);
}

std::optional<DisplayScreen> placedScreen(const std::vector<DisplayScreen>& screens,
                                          const std::optional<DisplayScreen>& mainScreen,
                                          const AmbientDockPlacement& placement) {
    const auto it = std::find_if(screens.begin(), screens.end(), [&](const DisplayScreen& s) {
        return s.displayNumber == placement.displayID;
    });
    if (it != screens.end()) {
        return *it;
    }
    if (mainScreen) {
        return mainScreen;
    }
    if (!screens.empty()) {
        return screens.front();
    }
    return std::nullopt;
}

std::optional<DisplayScreen> placedScreen(const platform::windows::DisplayScreens& screens,
                                          const AmbientDockPlacement& placement) {
    return placedScreen(screens.screens(), screens.mainScreen(), placement);
}

} // namespace torvane::overlays
