#pragma once
// An analytics instance that keeps what it is told (it is never configured, so every event
// waits in its queue), and reads of that queue.

#include "Torvane/identity/NativeAnalytics.h"
#include "tests/Torvane/identity/TestSupport.h"

#include <QTemporaryDir>
#include <string>
#include <vector>

namespace torvane::permissions::testing {

struct AnalyticsProbe {
    AnalyticsProbe()
        : defaults(dir.filePath("d.ini"))
        , analytics(client, defaults, clock, scheduler, {}) {}

    // The events named `name`, in order, with their properties.
    std::vector<identity::Properties> events(const std::string& name) const {
        std::vector<identity::Properties> out;
        for (const auto& p : analytics.pending()) {
            if (p.event == name) {
                out.push_back(p.properties);
            }
        }
        return out;
    }
    // The control ids of the user actions, in order.
    std::vector<std::string> actions() const {
        std::vector<std::string> out;
        for (const auto& p : events("ui_action")) {
            out.push_back(std::string(p.at("controlId").as_string()));
        }
        return out;
    }

    QTemporaryDir dir;
    identity::test::ManualClock clock;
    identity::test::ManualScheduler scheduler;
    identity::test::FakeAnalyticsClient client;
    identity::UserDefaults defaults;
    identity::NativeAnalytics analytics;
};

} // namespace torvane::permissions::testing
