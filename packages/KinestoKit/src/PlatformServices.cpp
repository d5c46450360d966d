#include "KinestoKit/PlatformServices.h"

#include "platform/desktop/DesktopBackends.h"
#include "platform/windows/X11Desktop.h"

#include <mutex>

namespace kinesto {

SnapshotServices platformSnapshotServices() {
    const auto& backends = torvane::platform::desktopBackends();
    static std::once_flag activity;
    std::call_once(activity, [&backends] {
        if (const auto* x11 = backends.x11) {
            setDesktopActivityProvider([x11]() -> std::optional<DesktopActivity> {
                auto idle = x11->secondsSinceLastInput();
                if (!idle) {
                    return std::nullopt;
                }
                return DesktopActivity{x11->frontmostPID(), *idle};
            });
        }
    });
    SnapshotServices services;
    services.accessibility = backends.accessibility;
    services.windows = backends.windows;
    services.apps = backends.apps;
    return services;
}

} // namespace kinesto
