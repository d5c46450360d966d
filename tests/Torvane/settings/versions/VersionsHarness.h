#pragma once
// The versions pane's model on the real link to the stand-in host, through the session's kind of
// suggestion feed, with the wall clock and the continuous timers moved by hand, and the host's
// journal of what it received.

#include "Torvane/runtime/bridge/RuntimeAnalytics.h"
#include "Torvane/settings/versions/VersionsPaneModel.h"
#include "Torvane/suggestions/SuggestionsModel.h"
#include "tests/Torvane/runtime/HostHarness.h"

#include <QCoreApplication>
#include <boost/json.hpp>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace torvane::settings::versions::testing {

using namespace torvane::runtime::testing;
using runtime::testing::await;

class VersionsHarness : public KeptAnalytics, public HostHarness {
public:
    // `scenario`: the stand-in host's scenario (JSON text). The pane is made but not loaded.
    explicit VersionsHarness(const std::string& scenario = "{}") {
        runtime::connectAnalytics(*client, analytics);
        startHost(scenario);
        feed = std::make_unique<suggestions::SuggestionsModel>(
            *client, analytics, suggestions::SuggestionsModel::Dependencies{&clock});
        readEvents([this](const runtime::RuntimeEvent& event) { feed->apply(event); });
        pane = std::make_unique<VersionsPaneModel>(
            VersionsPaneModel::Dependencies{feed.get(), &analytics, &clock, paneTimers});
    }
    ~VersionsHarness() {
        pane.reset();
        stopHost(Ending::atOnce);
        // As the app's session does, the link ends while the feed still lives: a call still
        // waiting (a page's pane of the views tests) ends on it, not on a freed feed.
        client->endNow();
    }

    // Loads the pane and waits for the first request to end.
    void load() {
        pane->load();
        settle();
    }
    // Waits until the pane has no request in flight.
    void settle() {
        EXPECT_TRUE(spinUntil([&] { return !pane->working(); }));
    }
    // Moves the pane's wall clock and continuous timers on by `seconds`, one second at a time,
    // and lets each poll that falls due reach the host and come back.
    void wait(int seconds) {
        for (int i = 0; i < seconds; ++i) {
            clock.advance(1);
            paneTimers->advance(std::chrono::seconds(1));
            // A poll that went out has its answer (or failure) back before the next second.
            EXPECT_TRUE(spinUntil([&] { return client->pendingCount() == 0; }));
        }
    }
    // The parameters of the requests of `method`, as JSON text, oldest first.
    std::vector<std::string> sent(const std::string& method) {
        std::vector<std::string> out;
        for (const auto& p : parameters(method)) {
            out.push_back(boost::json::serialize(p));
        }
        return out;
    }
    // The control ids of the user actions reported so far.
    std::vector<std::string> actions() const {
        std::vector<std::string> out;
        for (const auto& p : recorded("ui_action")) {
            if (const auto* id = p.if_contains("controlId"); id && id->is_string()) {
                out.emplace_back(id->as_string());
            }
        }
        return out;
    }

    std::shared_ptr<runtime::ManualTimerSource> paneTimers =
        std::make_shared<runtime::ManualTimerSource>();
    std::unique_ptr<suggestions::SuggestionsModel> feed;
    std::unique_ptr<VersionsPaneModel> pane;
};

// A status reply of the host (JSON text of a "versions.status" result) with `extra` members
// after the required ones.
inline std::string statusJSON(const std::string& extra = "") {
    return std::string(R"({"version":"main-line","source":"default","assigned":{},
        "versions":[{"name":"main-line","description":"d","roruz":{},"suggestions":{},
                     "meetings":{},"mine":false,"problems":[]}],
        "modules":{"roruz":{"summary":"r","workers":[]},"suggestions":{"summary":"s","workers":[]},
                   "meetings":{"summary":"m","workers":[]}},
        "problems":[],"removable":[])") +
           (extra.empty() ? "" : "," + extra) + "}";
}

} // namespace torvane::settings::versions::testing
