#pragma once
// A simulated desktop for the capture tests: accessibility, windows, running apps, permissions,
// the focus and the input listener, loaded from fixtures/desktop.json, with hand-driven time.

#include "Torvane/capture/CapturePlatform.h"
#include "Torvane/capture/InputEventTap.h"
#include "platform/accessibility/SimulatedAccessibility.h"
#include "platform/desktopapps/DesktopApps.h"
#include "platform/windows/SimulatedDesktop.h"

#include <boost/json.hpp>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace torvane::capture::testing {

namespace ax = platform::ax;
namespace desktopapps = platform::desktopapps;

inline std::filesystem::path fixturePath(const std::string& name) {
    return std::filesystem::path(TORVANE_CAPTURE_FIXTURES) / name;
}

inline boost::json::value readFixture(const std::string& name) {
    std::ifstream in(fixturePath(name));
    return boost::json::parse(std::string(std::istreambuf_iterator<char>(in), {}));
}

struct SimulatedCapture {
    platform::ManualClock clock{1000};
    ax::SimulatedAccessibility accessibility{clock};
    platform::windows::SimulatedDesktop desktop;
    desktopapps::SimulatedDesktopApps apps;
    platform::permissions::SimulatedPermissionChecks permissions;
    ax::SimulatedFocusMonitor focus;
    platform::input::SimulatedInputSource input;
    InputEventTap tap{input};

    // The Editor (700, "org.example.Editor"), 1Password (800), an app without an identifier
    // (900) and this process (1), in front of a desktop whose window list holds their windows.
    SimulatedCapture() {
        auto fixture = readFixture("desktop.json");
        accessibility.load(fixture.at("accessibility"));
        desktop.load(fixture.at("desktop"));
        desktop.setAsyncDeliveryInline(true);
        setApplications({process(700, "Editor", "org.example.Editor"),
                         process(800, "1Password", "1password"), process(900, "Nobody", {}),
                         process(1, "Torvane", "torvane")});
        apps.setFrontmost(700);
    }

    static desktopapps::RunningProcess process(ax::ProcessID pid, std::string name,
                                               std::optional<std::string> id) {
        desktopapps::RunningProcess p;
        p.pid = pid;
        p.accessibleName = std::move(name);
        p.applicationID = std::move(id);
        p.hasNormalWindow = true;
        return p;
    }
    void setApplications(std::vector<desktopapps::RunningProcess> processes) {
        apps.setProcesses(std::move(processes));
    }

    CapturePlatform platform() {
        CapturePlatform p;
        p.accessibility = &accessibility;
        p.windows = &desktop;
        p.apps = &apps;
        p.ownPID = 1;
        p.permissions = &permissions;
        p.focus = &focus;
        p.wait.clock = &clock;
        return p;
    }

    ax::Element element(const std::string& id) const { return accessibility.element(id); }
};

} // namespace torvane::capture::testing
