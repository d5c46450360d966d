#include "platform/apps/SensitiveApps.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace torvane::platform::apps {

const std::vector<std::string_view>& sensitiveAppIdentifiers() {
    // Password managers: by the identifiers their makers give them (the Flatpak id where there
    // is one), by the desktop-entry ids of their Linux packages, and by the X11 window classes
    // of their windows (1Password's desktop app, KeePassXC, Bitwarden's desktop app).
    static const std::vector<std::string_view> identifiers = {
        "com.1password.1password",
        "com.1password.safari",
        "com.bitwarden.desktop",
        "com.dashlane.dashlanephonefinal",
        "com.lastpass.lastpass",
        "com.nordsec.nordpass",
        "me.proton.pass.electron",
        "me.proton.pass.catalyst",
        "1password",
        "bitwarden",
        "org.keepassxc.keepassxc",
        "keepassxc",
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
