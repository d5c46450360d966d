#include "platform/apps/SensitiveApps.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace torvane::platform::apps {

const std::vector<std::string_view>& sensitiveAppIdentifiers() {
    // 1Password's desktop app, and the two password managers Linux desktops ship most:
    // KeePassXC (window class "KeePassXC", desktop entry org.keepassxc.KeePassXC) and
    // Bitwarden's desktop app.
    static const std::vector<std::string_view> identifiers = {
        "1password",
        "keepassxc",
        "org.keepassxc.keepassxc",
        "bitwarden",
    };
    return identifiers;
}

bool isSensitiveApp(std::optional<std::string_view> identifier) {
    if (!identifier || identifier->empty()) {
        return false;
    }
    std::string lower(*identifier);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    const auto& list = sensitiveAppIdentifiers();
    return std::find(list.begin(), list.end(), lower) != list.end();
}

} // namespace torvane::platform::apps
