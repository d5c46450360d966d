#pragma once
// A simulated desktop for the capture tests: accessibility, windows, running apps, permissions,
// the focus and the input listener, loaded from fixtures/desktop.json, with hand-driven time.

#include "Torvane/capture/CapturePlatform.h"
#include "Torvane/capture/InputEventTap.h"
#include "platform/accessibility/SimulatedAccessibility.h"
#include "platform/windows/SimulatedDesktop.h"

#include <boost/json.hpp>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace torvane::capture::testing {

namespace ax = platform::ax;
namespace apps = platform::apps;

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
    apps::SimulatedRunningApplications applications;
    platform::permissions::SimulatedPermissionChecks permissions;
    ax::SimulatedFocusMonitor focus;
    platform::input::SimulatedInputSource input;
    InputEventTap tap{input};

    // The Editor (700, "org.example.Editor"), 1Password (800) and this process (1) in front of
    // a desktop whose window list holds their windows.
    SimulatedCapture() {
        auto fixture = readFixture("desktop.json");
        accessibility.load(fixture.at("accessibility"));
        desktop.load(fixture.at("desktop"));
        desktop.setAsyncDeliveryInline(true);
        applications.setApplications({{700, "Editor", "org.example.Editor"},
                                      {800, "1Password", "1Password"},
                                      {900, "Nobody", std::nullopt}});
        applications.setCurrent({1, "Torvane", "torvane"});
        applications.setFrontmost(700);
    }

    CapturePlatform platform() {
        CapturePlatform p;
        p.accessibility = &accessibility;
        p.windows = &desktop;
        p.applications = &applications;
        p.permissions = &permissions;
        p.focus = &focus;
        p.wait.clock = &clock;
        return p;
    }

    ax::Element element(const std::string& id) const { return accessibility.element(id); }
};

} // namespace torvane::capture::testing
