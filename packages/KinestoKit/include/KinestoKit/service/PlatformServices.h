#pragma once
// The toolkit on the desktop this process runs on.

#include "KinestoKit/discovery/AppDiscovery.h"
#include "KinestoKit/snapshot/SnapshotBuilder.h"

#include <optional>
#include <string>

namespace torvane::platform {
struct DesktopBackends;
}

namespace kinesto {

// What keeps computer use from the desktop, said so that whoever starts kinesto can pass it
// (an MCP client starts servers with a small environment unless told otherwise): no X11
// display, no session bus, or no accessibility bus. None when the desktop is there, or when
// the simulated one was asked for.
std::optional<std::string>
desktopUnavailableMessage(const torvane::platform::DesktopBackends& backends);
// Throws ComputerUseError::stateUnavailable with that message for this process's desktop.
void requirePlatformDesktop();

// The snapshot services of this desktop: the backends the environment picks (the X11 and
// AT-SPI ones on a real desktop, the simulated ones when the environment asks for them or
// there is no display; the choice is logged once), the system clock, and the desktop's
// activity (front app, idle time) for the snapshot texts.
SnapshotServices platformSnapshotServices();

// The desktop's apps for discovery and launch: the X11 desktop's processes, desktop entries
// and recently-used list on a real desktop (empty simulated ones otherwise), the system
// clocks, and the app control's launch focus guard.
AppDiscoveryServices platformAppDiscoveryServices();
// The attention requests of the same desktop's apps.
const torvane::platform::desktopapps::AttentionRequests& platformAttentionRequests();

} // namespace kinesto
