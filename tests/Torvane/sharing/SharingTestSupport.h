#pragma once
// What the sharing tests share: analytics that are configured (so feedback is available and
// every event reaches a recording client, after the analytics layer's key filter) or never
// configured, each with a feedback store of its own.

#include "Torvane/identity/NativeAnalytics.h"
#include "Torvane/kit/FeedbackRequests.h"
#include "tests/Torvane/identity/TestSupport.h"
#include "tests/Torvane/runtime/RuntimeTestSupport.h"

#include <QLocale>
#include <QTemporaryDir>
#include <map>
#include <string>
#include <vector>

namespace torvane::sharing::testing {

// The application, in the locale whose words the tests read (en_US lists).
inline QCoreApplication& app() {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    return runtime::testing::app();
}

struct RecordedAnalytics {
    // Configured with a key (and a feedback survey when `surveyID` is not empty).
    explicit RecordedAnalytics(bool configured = true, const std::string& surveyID = {})
        : defaults(dir.filePath("d.ini"))
        , analytics(client, defaults, clock, scheduler, {})
        , store(&analytics) {
        if (configured) {
            std::map<std::string, std::string> environment{{"POSTHOG_API_KEY", "test-key"}};
            if (!surveyID.empty()) {
                environment["POSTHOG_FEEDBACK_SURVEY_ID"] = surveyID;
            }
            analytics.configure(environment, "device-1");
        }
    }

    // The events named `name` as they reached the client (or, unconfigured, as they wait).
    std::vector<identity::Properties> sent(const std::string& name) const {
        std::vector<identity::Properties> out;
        for (const auto& e : client.captured) {
            if (e.event == name) {
                out.push_back(e.properties);
            }
        }
        for (const auto& p : analytics.pending()) {
            if (p.event == name) {
                out.push_back(p.properties);
            }
        }
        return out;
    }
    // The names of every event of these kinds, in order.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : client.captured) {
            out.push_back(e.event);
        }
        return out;
    }

    QTemporaryDir dir;
    identity::test::ManualClock clock;
    identity::test::ManualScheduler scheduler;
    identity::test::FakeAnalyticsClient client;
    identity::UserDefaults defaults;
    identity::NativeAnalytics analytics;
    FeedbackRequests store;
};

} // namespace torvane::sharing::testing
