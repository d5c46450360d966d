#pragma once
// An analytics instance that keeps what it is told (it is never configured, so every event
// waits in its queue), and reads of that queue.

#include "tests/Torvane/identity/KeptAnalytics.h"

#include <string>
#include <vector>

namespace torvane::permissions::testing {

struct AnalyticsProbe : identity::test::KeptAnalytics {
    // The events named `name`, in order, with their properties.
    std::vector<identity::Properties> events(const std::string& name) const {
        return recorded(name);
    }
    // The control ids of the user actions, in order.
    std::vector<std::string> actions() const {
        std::vector<std::string> out;
        for (const auto& p : events("ui_action")) {
            out.push_back(std::string(p.at("controlId").as_string()));
        }
        return out;
    }
};

} // namespace torvane::permissions::testing
