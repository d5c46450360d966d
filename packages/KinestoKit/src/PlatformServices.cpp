#include "KinestoKit/PlatformServices.h"

#include "KinestoKit/LaunchFocusGuard.h"
#include "platform/desktop/DesktopBackends.h"
#include "platform/windows/X11Desktop.h"

#include <mutex>

namespace kinesto {

namespace {

namespace win = torvane::platform::windows;

// A real desktop's app control, whose launch protection is the launch focus guard.
class GuardedAppControl final : public win::AppControl {
public:
    explicit GuardedAppControl(const win::AppControl& inner)
        : inner_(inner) {}
    std::optional<ax::ProcessID> frontmostPID() const override { return inner_.frontmostPID(); }
    bool unhide(ax::ProcessID pid) const override { return inner_.unhide(pid); }
    bool openInBackground(const std::string& bundleIdentifier) const override {
        return inner_.openInBackground(bundleIdentifier);
    }
    void protectFocus(ax::ProcessID launched, ax::ProcessID previous) const override {
        LaunchFocusGuard::protect(launched, previous, platformInputServices());
    }
    std::optional<bool> accessibilityAuthorization() const override {
        return inner_.accessibilityAuthorization();
    }

private:
    const win::AppControl& inner_;
};

} // namespace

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
    if (backends.x11 && backends.input) {
        static const GuardedAppControl guarded(*backends.apps);
        services.apps = &guarded;
    }
    return services;
}

} // namespace kinesto
