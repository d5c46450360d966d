#pragma once
// Small helpers shared by the toolkit's tests: a simulated backend made from inline JSON.

#include "platform/accessibility/SimulatedAccessibility.h"

#include <boost/json.hpp>
#include <memory>
#include <string_view>

namespace kinesto::testing {

struct Sim {
    torvane::platform::ManualClock clock;
    torvane::platform::ax::SimulatedAccessibility ax{clock};

    explicit Sim(const char* fixture) { ax.load(boost::json::parse(fixture)); }
    explicit Sim(const boost::json::value& fixture) { ax.load(fixture); }
    torvane::platform::ax::Element operator[](std::string_view id) const { return ax.element(id); }
};

// One app (pid 501, "Notes") with a single window holding the given children.
inline boost::json::value oneWindow(boost::json::array children, boost::json::object window = {}) {
    window["id"] = "win";
    if (!window.contains("role")) {
        window["role"] = "AXWindow";
    }
    if (!window.contains("frame")) {
        window["frame"] = boost::json::array{100, 100, 800, 600};
    }
    window["children"] = std::move(children);
    return boost::json::object{
        {"apps", boost::json::array{boost::json::object{{"pid", 501},
                                                        {"name", "Notes"},
                                                        {"bundleIdentifier", "com.example.notes"},
                                                        {"windows", boost::json::array{window}}}}}};
}

} // namespace kinesto::testing
