#include "KinestoKit/service/PlatformServices.h"

#include "KinestoKit/input/LaunchFocusGuard.h"
#include "KinestoKit/support/ComputerUseError.h"
#include "platform/desktop/DesktopBackends.h"
#include "platform/input/InputEventSource.h"

#include <QLoggingCategory>
#include <memory>
#include <mutex>

namespace kinesto {

namespace {

Q_LOGGING_CATEGORY(lcApps, "kinesto.apps")

namespace desktopapps = torvane::platform::desktopapps;

// The process's one view of the desktop's apps, made on first use.
struct DesktopAppsChoice {
    desktopapps::DesktopApps* apps = nullptr;
    const desktopapps::AttentionRequests* attention = nullptr;
    torvane::platform::DesktopAppsConnection real;
    std::unique_ptr<desktopapps::SimulatedDesktopApps> simulated;
};

DesktopAppsChoice& desktopAppsChoice() {
    static DesktopAppsChoice choice = [] {
        DesktopAppsChoice c;
        const auto& backends = torvane::platform::desktopBackends();
        if (backends.x11) {
            std::string error;
            c.real = torvane::platform::connectDesktopApps(backends.accessibility, &error);
            if (!c.real.apps) {
                qCWarning(lcApps) << "the desktop's apps cannot be read:" << error.c_str();
            }
        }
        if (c.real.apps) {
            c.apps = c.real.apps.get();
            c.attention = c.real.attention.get();
        } else {
            c.simulated = std::make_unique<desktopapps::SimulatedDesktopApps>();
            c.apps = c.simulated.get();
            c.attention = c.simulated.get();
        }
        return c;
    }();
    return choice;
}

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

std::optional<std::string>
desktopUnavailableMessage(const torvane::platform::DesktopBackends& backends) {
    using Missing = torvane::platform::DesktopBackends::Missing;
    const auto& detail = backends.missingDetail;
    switch (backends.missing) {
    case Missing::nothing:
        return std::nullopt;
    case Missing::display:
        return "No X11 display (" + detail +
               "), so no app can be seen or acted on. Pass the desktop session's display to "
               "kinesto in DISPLAY (for example DISPLAY=:0, with XAUTHORITY when the display "
               "asks for it): an MCP client passes it in the \"env\" of this server's entry.";
    case Missing::sessionBus:
        return "No session bus (" + detail +
               "), so the accessibility bus that apps are read through cannot be found. Pass the "
               "desktop session's DBUS_SESSION_BUS_ADDRESS (or its XDG_RUNTIME_DIR, which holds "
               "the bus) to kinesto: an MCP client passes it in the \"env\" of this server's "
               "entry.";
    case Missing::accessibilityBus:
        return "No accessibility bus (" + detail +
               "), so apps cannot be read. Install at-spi2-core and run kinesto inside the "
               "desktop session, or pass the accessibility bus's address in AT_SPI_BUS_ADDRESS "
               "(an MCP client passes it in the \"env\" of this server's entry).";
    }
    return std::nullopt;
}

void requirePlatformDesktop() {
    if (auto message = desktopUnavailableMessage(torvane::platform::desktopBackends())) {
        throw ComputerUseError::stateUnavailable(*message);
    }
}

SnapshotServices platformSnapshotServices() {
    const auto& backends = torvane::platform::desktopBackends();
    static std::once_flag activity;
    std::call_once(activity, [&backends] {
        // The X11 desktop's idle time, which its input listener tells.
        if (backends.x11 && backends.inputListener) {
            const auto* input = backends.inputListener;
            const auto* apps = backends.apps;
            setDesktopActivityProvider([input, apps]() -> std::optional<DesktopActivity> {
                auto idle = input->secondsSinceLastInput();
                if (!idle) {
                    return std::nullopt;
                }
                return DesktopActivity{apps->frontmostPID(), *idle};
            });
        }
    });
    SnapshotServices services;
    services.accessibility = backends.accessibility;
    services.windows = backends.windows;
    services.apps = backends.apps;
    services.focus = backends.focus;
    if (backends.x11 && backends.input) {
        static const GuardedAppControl guarded(*backends.apps);
        services.apps = &guarded;
    }
    return services;
}

AppDiscoveryServices platformAppDiscoveryServices() {
    AppDiscoveryServices services;
    services.apps = desktopAppsChoice().apps;
    // The snapshot services' app control: on a real desktop, the launch focus guard's.
    const auto* control = platformSnapshotServices().apps;
    if (control) {
        services.protectFocus = [control](ax::ProcessID launched, ax::ProcessID previous) {
            control->protectFocus(launched, previous);
        };
    }
    return services;
}

const desktopapps::AttentionRequests& platformAttentionRequests() {
    return *desktopAppsChoice().attention;
}

} // namespace kinesto
