#pragma once

#include "Torvane/identity/NativeAnalytics.h"
#include "tests/Torvane/identity/TestSupport.h"

#include <QTemporaryDir>
#include <string>
#include <vector>

namespace torvane::identity::test {

// Analytics that are never configured, so every event they are told waits in their queue, on a
// clock and scheduler moved by hand, with their preferences in a folder of the test's own.
struct KeptAnalytics {
    KeptAnalytics()
        : defaults(dir.filePath("d.ini"))
        , analytics(analyticsClient, defaults, clock, scheduler, {}) {}

    // The events named `name` told so far, in order, with their properties.
    std::vector<Properties> recorded(const std::string& name) const {
        std::vector<Properties> out;
        for (const auto& p : analytics.pending()) {
            if (p.event == name) {
                out.push_back(p.properties);
            }
        }
        return out;
    }

    QTemporaryDir dir;
    ManualClock clock;
    ManualScheduler scheduler;
    FakeAnalyticsClient analyticsClient;
    UserDefaults defaults;
    NativeAnalytics analytics;
};

} // namespace torvane::identity::test
