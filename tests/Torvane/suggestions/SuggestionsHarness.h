#pragma once
// The suggestion feed on the real link to the stand-in host, its events read by one loop and
// handed to it as the session does, with the host's journal, pushed events and hand-moved time.

#include "Torvane/runtime/bridge/RuntimeAnalytics.h"
#include "Torvane/suggestions/SuggestionsModel.h"
#include "tests/Torvane/runtime/HostHarness.h"

#include <QPointer>
#include <boost/json.hpp>
#include <memory>
#include <string>
#include <vector>

// Readable texts in test failures.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace torvane::suggestions::testing {

using namespace torvane::runtime::testing;
using runtime::testing::await;
using runtime::testing::watch;

class SuggestionsHarness : public KeptAnalytics, public HostHarness {
public:
    // `scenario`: the stand-in host's scenario (JSON text).
    explicit SuggestionsHarness(const std::string& scenario = "{}") {
        runtime::connectAnalytics(*client, analytics);
        startHost(scenario);
        feed = std::make_unique<SuggestionsModel>(*client, analytics,
                                                  SuggestionsModel::Dependencies{&clock});
        feed->onSnapshotChanged = [this] { ++snapshotCalls; };
        feed->onActionChanged = [this] { ++actionCalls; };
        readEvents([this](const runtime::RuntimeEvent& event) {
            if (feed) {
                feed->apply(event);
            }
        });
    }
    ~SuggestionsHarness() { stopHost(Ending::atOnce); }

    // The parameters of the requests of `method`, as JSON text, oldest first.
    std::vector<std::string> sent(const std::string& method) {
        std::vector<std::string> out;
        for (const auto& p : parameters(method)) {
            out.push_back(boost::json::serialize(p));
        }
        return out;
    }
    const contracts::Suggestion& shown(const std::string& id) const {
        const auto* s = feed->suggestion(id);
        if (!s) {
            throw std::runtime_error("no suggestion " + id);
        }
        return *s;
    }

    std::unique_ptr<SuggestionsModel> feed;
    int snapshotCalls = 0;
    int actionCalls = 0;
};

// One suggestion's JSON: an offer under `updatedAt` with the given close ("" for none).
inline std::string suggestion(const std::string& id, const std::string& updatedAt,
                              const std::string& close = "reject",
                              const std::string& point = "google_calendar",
                              const std::string& phase = "shown", bool canRun = true,
                              const std::string& kind = "offer") {
    return R"({"createdAt":"2026-03-01T09:00:00Z","id":")" + id +
           R"(","message":"Book the room for Thursday.","operationPoint":")" + point +
           R"(","shortLabel":"Book room","state":{"canRun":)" + (canRun ? "true" : "false") +
           (close.empty() ? "" : R"(,"close":")" + close + "\"") + R"(,"kind":")" + kind +
           R"(","phase":")" + phase + R"("},"title":"Book the room","updatedAt":")" + updatedAt +
           "\"}";
}

inline std::string feedOf(const std::vector<std::string>& suggestions,
                          const std::string& extra = "") {
    std::string list;
    for (const auto& s : suggestions) {
        list += (list.empty() ? "" : ",") + s;
    }
    return R"({"backend":"openai","eventThreshold":20,"maxIntervalMs":90000,)"
           R"("pendingEventCount":0,"reasoning":[])" +
           extra + R"(,"suggestions":[)" + list + "]}";
}

inline std::string updated(const std::string& feed) {
    return R"({"type":"suggestions.updated","snapshot":)" + feed + "}";
}

} // namespace torvane::suggestions::testing
