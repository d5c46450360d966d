#pragma once

#include "cmd/torvane-browser/BackendClient.h"
#include "cmd/torvane-browser/BrowserProfiles.h"

#include <ostream>

namespace torvane::browser {

struct ProbeResult {
    std::vector<ConnectedProfileInfo> connected;
    std::vector<std::string> silent;
};

// Asks every host socket of the folder "getInfo" (800 ms for the dial and for the answer).
ProbeResult probeConnectedProfiles(const std::string& socketDir);
void renderProfilesList(std::ostream& out, const std::vector<InstalledChromeProfile>& profiles,
                        const ProbeResult& probe, bool connected, bool asJson);

} // namespace torvane::browser
