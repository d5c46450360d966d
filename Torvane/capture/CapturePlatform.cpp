#include "Torvane/capture/CapturePlatform.h"

#include "KinestoKit/service/PlatformServices.h"
#include "platform/desktop/DesktopBackends.h"

namespace torvane::capture {

CapturePlatform CapturePlatform::desktop() {
    const auto& b = platform::desktopBackends();
    CapturePlatform p;
    p.accessibility = b.accessibility;
    p.windows = b.windows;
    p.apps = kinesto::platformAppDiscoveryServices().apps;
    p.permissions = b.permissions;
    p.focus = b.focus;
    p.activeWindows = b.activeWindows;
    return p;
}

} // namespace torvane::capture
