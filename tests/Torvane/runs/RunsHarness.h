#pragma once
// The executions and browser models on the real link to the stand-in host, with the host's
// events read by one loop and handed to both models as the session does, time of the link and
// of the models moved by hand, and the host's journal of what it received.

#include "Torvane/runs/ArtifactModel.h"
#include "Torvane/runs/BrowserModel.h"
#include "Torvane/runs/ExecutionsModel.h"
#include "Torvane/runtime/bridge/RuntimeAnalytics.h"
#include "tests/Torvane/runtime/HostHarness.h"

#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Readable texts in test failures.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace torvane::runs::testing {

using namespace torvane::runtime::testing;
using runtime::testing::await;
using runtime::testing::watch;

// What the browser model tells its guard, in order.
struct GuardSignals final : FocusSignals {
    std::vector<std::string>* heard;
    explicit GuardSignals(std::vector<std::string>* log)
        : heard(log) {}
    void setTaskRunning(bool running) override {
        heard->push_back(running ? "task running" : "no task");
    }
    void setActing(bool acting) override { heard->push_back(acting ? "acting" : "not acting"); }
    void chromeWindowOpening() override { heard->push_back("window opening"); }
};

class RunsHarness : public KeptAnalytics, public HostHarness {
public:
    // `scenario`: the stand-in host's scenario (JSON text).
    explicit RunsHarness(const std::string& scenario = "{}") {
        runtime::connectAnalytics(*client, analytics);
        startHost(scenario);
        executions = std::make_unique<ExecutionsModel>(
            *client, analytics,
            ExecutionsModel::Dependencies{
                modelTimers,
                [this] { return std::chrono::duration<double>(modelTimers->now()).count(); },
                [this] { return appActive; }});
        browser =
            std::make_unique<BrowserModel>(*client, analytics, [this](FocusGuardLogic::Reporter) {
                return std::make_unique<GuardSignals>(&guard);
            });
        readEvents([this](const runtime::RuntimeEvent& event) {
            browser->apply(event);
            executions->apply(event);
            for (const auto& artifact : artifacts) {
                if (artifact) {
                    artifact->apply(event);
                }
            }
            if (onEvent) {
                onEvent(event);
            }
        });
    }
    ~RunsHarness() { stopHost(Ending::atOnce); }

    // Moves the models' own time on and lets what falls due run.
    void advanceModels(double seconds) { advance(*modelTimers, seconds); }
    // The analytics events captured so far with this name.
    std::vector<identity::Properties> captured(const std::string& event) const {
        return recorded(event);
    }

    std::shared_ptr<runtime::ManualTimerSource> modelTimers =
        std::make_shared<runtime::ManualTimerSource>();
    bool appActive = true;
    std::vector<std::string> guard;
    std::unique_ptr<ExecutionsModel> executions;
    std::unique_ptr<BrowserModel> browser;
    // Artifact windows' models, handed every event as the window coordinator does.
    std::vector<QPointer<ArtifactModel>> artifacts;
    // Whoever else takes every event, after the models.
    std::function<void(const runtime::RuntimeEvent&)> onEvent;
};

// One execution's JSON with the given chat, id and status.
inline std::string execution(const std::string& chat, const std::string& id,
                             const std::string& status, bool canOpen = false) {
    return R"({"canOpen":)" + std::string(canOpen ? "true" : "false") + R"(,"chatId":")" + chat +
           R"(","createdAt":"2026-12-01T10:00:00Z","id":")" + id +
           R"(","operationPoint":"browser_use","revision":1,"shortLabel":"Run","status":")" +
           status + R"(","suggestionTitle":"Book a table","updatedAt":"2026-12-01T10:00:00Z"})";
}
inline std::string executionsEvent(const std::vector<std::string>& runs) {
    std::string list;
    for (const auto& r : runs) {
        list += (list.empty() ? "" : ",") + r;
    }
    return R"({"type":"executions.updated","snapshot":{"executions":[)" + list + "]}}";
}

} // namespace torvane::runs::testing
