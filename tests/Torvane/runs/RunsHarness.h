#pragma once
// The executions and browser models on the real link to the stand-in host, with the host's
// events read by one loop and handed to both models as the session does, time of the link and
// of the models moved by hand, and the host's journal of what it received.

#include "Torvane/runs/ArtifactModel.h"
#include "Torvane/runs/BrowserModel.h"
#include "Torvane/runs/ExecutionsModel.h"
#include "Torvane/runtime/RuntimeClient.h"
#include "Torvane/runtime/bridge/RuntimeAnalytics.h"
#include "Torvane/session/OwnedTask.h"
#include "tests/Torvane/identity/TestSupport.h"
#include "tests/Torvane/runtime/RuntimeTestSupport.h"

#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <boost/json.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Readable texts in test failures.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace torvane::runs::testing {

using namespace torvane::runtime::testing;

template <class T>
Outcome<T> await(identity::AppTask<T> task) {
    return runtime::testing::await(
        [](identity::AppTask<T> t) -> QCoro::Task<T> { co_return co_await t; }(std::move(task)));
}
template <class T>
std::shared_ptr<Outcome<T>> watch(identity::AppTask<T> task) {
    return runtime::testing::watch(
        [](identity::AppTask<T> t) -> QCoro::Task<T> { co_return co_await t; }(std::move(task)));
}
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

class RunsHarness {
public:
    // `scenario`: the stand-in host's scenario (JSON text).
    explicit RunsHarness(const std::string& scenario = "{}")
        : defaults(dir.filePath("d.ini"))
        , analytics(analyticsClient, defaults, clock, scheduler, {}) {
        app();
        const auto path = dir.filePath("scenario.json");
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(scenario.c_str());
        file.close();
        timers = std::make_shared<runtime::ManualTimerSource>();
        modelTimers = std::make_shared<runtime::ManualTimerSource>();
        client = std::make_unique<runtime::RuntimeClient>(timers);
        runtime::connectAnalytics(*client, analytics);
        client->start(standInHost(TORVANE_SOURCE_DIR_PATH,
                                  {{"TORVANE_RUNTIME_SCENARIO", path.toStdString()}}));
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
        events.emplace(readEvents(this, client->events()));
    }
    ~RunsHarness() {
        std::stop_source now;
        now.request_stop();
        await(client->stop(now.get_token()));
        events.reset();
    }

    // The requests of `method` the host has received, as JSON objects.
    std::vector<boost::json::object> requests(const std::string& method) {
        auto journal = await(client->call<runtime::JSONValue>("test.journal"));
        const auto parsed = boost::json::parse(journal.value->text());
        std::vector<boost::json::object> out;
        for (const auto& m : parsed.as_object().at("received").as_array()) {
            const auto& o = m.as_object();
            if (o.contains("method") && o.at("method") == method.c_str()) {
                out.push_back(o);
            }
        }
        return out;
    }
    std::size_t received(const std::string& method) { return requests(method).size(); }
    bool waitFor(const std::string& method, std::size_t count) {
        return spinUntil([&] { return received(method) >= count; });
    }
    // Has the host push `event` (JSON text) and waits until the models have taken it.
    void push(const std::string& event) { run(R"({"event":)" + event + "},"); }
    void drain() { run(""); }
    void release(const std::string& answer) {
        await(client->call("test.release", runtime::JSONValue::parse(answer)));
    }
    // Moves the link's time on (its time-outs) and lets what falls due run.
    void advanceLink(double seconds) {
        timers->advance(std::chrono::duration_cast<runtime::TimerSource::Duration>(
            std::chrono::duration<double>(seconds)));
        QCoreApplication::processEvents();
    }
    void advanceModels(double seconds) {
        modelTimers->advance(std::chrono::duration_cast<runtime::TimerSource::Duration>(
            std::chrono::duration<double>(seconds)));
        QCoreApplication::processEvents();
    }
    // The analytics events captured so far with this name.
    std::vector<identity::Properties> captured(const std::string& event) const {
        std::vector<identity::Properties> out;
        for (const auto& p : analytics.pending()) {
            if (p.event == event) {
                out.push_back(p.properties);
            }
        }
        return out;
    }

    QTemporaryDir dir;
    identity::test::ManualClock clock;
    identity::test::ManualScheduler scheduler;
    identity::test::FakeAnalyticsClient analyticsClient;
    identity::UserDefaults defaults;
    identity::NativeAnalytics analytics;
    std::shared_ptr<runtime::ManualTimerSource> timers;
    std::shared_ptr<runtime::ManualTimerSource> modelTimers;
    bool appActive = true;
    std::vector<std::string> guard;
    std::unique_ptr<runtime::RuntimeClient> client;
    std::unique_ptr<ExecutionsModel> executions;
    std::unique_ptr<BrowserModel> browser;
    // Artifact windows' models, handed every event as the window coordinator does.
    std::vector<QPointer<ArtifactModel>> artifacts;
    // Whoever else takes every event, after the models.
    std::function<void(const runtime::RuntimeEvent&)> onEvent;

private:
    void run(const std::string& actions) {
        const auto marker = ++markers;
        await(client->call("test.run",
                           runtime::JSONValue::parse(
                               R"({"actions":[)" + actions +
                               R"({"event":{"type":"firstSuggestion.checkpoint","checkpoint":)" +
                               std::to_string(marker) + R"(}},{"respond":{}}]})")));
        EXPECT_TRUE(spinUntil([&] { return lastMarker == marker; }));
    }

    std::int64_t markers = 0;
    std::int64_t lastMarker = 0;

    static session::OwnedTask readEvents(RunsHarness* self, runtime::RuntimeEventStream& stream) {
        for (;;) {
            auto next = stream.next();
            runtime::RuntimeEvent event = co_await next;
            if (const auto* marker = std::get_if<runtime::RuntimeEvent::FirstSuggestionCheckpoint>(
                    &event.payload())) {
                self->lastMarker = marker->checkpoint;
                continue;
            }
            self->browser->apply(event);
            self->executions->apply(event);
            for (const auto& artifact : self->artifacts) {
                if (artifact) {
                    artifact->apply(event);
                }
            }
            if (self->onEvent) {
                self->onEvent(event);
            }
        }
    }

    std::optional<session::OwnedTask> events;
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
