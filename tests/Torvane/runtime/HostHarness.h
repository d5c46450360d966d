#pragma once
// What the models' harnesses on the stand-in host share: the host started on the real link with
// the link's time moved by hand, its events read by one loop and handed to the harness's models
// as the session does, events pushed through the host with a marker behind them, the host's
// journal of what it received.

#include "Torvane/core/AppTask.h"
#include "Torvane/runtime/RuntimeClient.h"
#include "Torvane/session/OwnedTask.h"
#include "tests/Torvane/identity/KeptAnalytics.h"
#include "tests/Torvane/identity/TestSupport.h"
#include "tests/Torvane/runtime/RuntimeTestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <boost/json.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <variant>
#include <vector>

namespace torvane::runtime::testing {

// The same helpers for the app's own tasks.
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

// The stand-in host of this checkout on `scenario` (JSON text), which is written into `folder`
// (its state folder too, unless `environment` names another), with `environment` added to its
// own.
inline RuntimeLaunchConfiguration
standInHostWith(const QTemporaryDir& folder, const std::string& scenario,
                std::map<std::string, std::string> environment = {}) {
    const auto path = folder.filePath("scenario.json");
    QFile file(path);
    // The desktop hosts use this too, without the test framework.
    if (!file.open(QIODevice::WriteOnly)) {
        throw std::runtime_error("cannot write the host's scenario to " + path.toStdString());
    }
    file.write(scenario.c_str());
    file.close();
    environment["TORVANE_RUNTIME_SCENARIO"] = path.toStdString();
    // What the host keeps from one start to the next stays in this folder: no test's host
    // reads another's.
    environment.try_emplace("TORVANE_RUNTIME_STATE_DIR", folder.filePath("state").toStdString());
    return standInHost(TORVANE_SOURCE_DIR_PATH, std::move(environment));
}

// Hands every event of `stream` to `apply`, for as long as the returned task is held. The task
// may be dropped at any time, also while it waits: the stream then never resumes it.
inline session::OwnedTask forwardEvents(RuntimeEventStream& stream,
                                        std::function<void(const RuntimeEvent&)> apply) {
    for (;;) {
        auto next = stream.next();
        RuntimeEvent event = co_await next;
        apply(event);
    }
}

using identity::test::KeptAnalytics;

// The link to the stand-in host. A harness builds on it in this order: it sets up the client
// (analytics, say), starts the host with its scenario, builds its models on `client`, and
// starts reading the host's events with what each event does to those models; it ends the host
// in its destructor before its models go.
class HostHarness {
public:
    // The requests of `method` the host has received, oldest first, as JSON objects.
    std::vector<boost::json::object> requests(const std::string& method) {
        auto journal = await(client->call<JSONValue>("test.journal"));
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
    // The parameters of those requests (null where a request had none).
    std::vector<boost::json::value> parameters(const std::string& method) {
        std::vector<boost::json::value> out;
        for (const auto& o : requests(method)) {
            out.push_back(o.contains("params") ? o.at("params") : boost::json::value());
        }
        return out;
    }
    std::size_t received(const std::string& method) { return requests(method).size(); }
    // Waits until the host has received `count` requests of `method`.
    bool waitFor(const std::string& method, std::size_t count) {
        return spinUntil([&] { return received(method) >= count; });
    }
    // Has the host push `event` (JSON text) and waits until the models have taken it. A call's
    // answer can resume its caller before the events sent ahead of it reach the models, so the
    // wait is for a marker event behind it, which every earlier event precedes.
    void push(const std::string& event) { run(R"({"event":)" + event + "},"); }
    // Waits until every event the host sent so far has reached the models.
    void drain() { run(""); }
    // Answers the held requests with `answer` (JSON text of test.release's parameters).
    void release(const std::string& answer) {
        await(client->call("test.release", JSONValue::parse(answer)));
    }
    // Moves the link's time on (its time-outs) and lets what falls due run.
    void advanceLink(double seconds) { advance(*timers, seconds); }

    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    std::unique_ptr<RuntimeClient> client;

protected:
    enum class Ending {
        // As at a quit, its input closed and its exit awaited; the test fails unless it ends
        // with status 0.
        cleanly,
        // Without waiting for it to end by itself.
        atOnce,
    };

    HostHarness() {
        app();
        client = std::make_unique<RuntimeClient>(timers);
    }
    ~HostHarness() = default;
    HostHarness(const HostHarness&) = delete;
    HostHarness& operator=(const HostHarness&) = delete;

    // Starts the host on `scenario` (JSON text), with `environment` added to its own.
    void startHost(const std::string& scenario,
                   std::map<std::string, std::string> environment = {}) {
        client->start(standInHostWith(scenarioDir, scenario, std::move(environment)));
    }
    // Reads the host's events from now on and hands each but the markers to `apply`.
    void readEvents(std::function<void(const RuntimeEvent&)> apply) {
        events.emplace(forwardEvents(
            client->events(), [this, apply = std::move(apply)](const RuntimeEvent& event) {
                if (const auto* marker =
                        std::get_if<RuntimeEvent::FirstSuggestionCheckpoint>(&event.payload())) {
                    lastMarker = marker->checkpoint;
                    return;
                }
                apply(event);
            }));
    }
    // Ends the host, and with it the loop reading its events.
    void stopHost(Ending ending) {
        if (ending == Ending::cleanly) {
            stopHostCleanly(*client);
        } else {
            std::stop_source now;
            now.request_stop();
            await(client->stop(now.get_token()));
        }
        // Stopped: the stream resumes the loop no more.
        events.reset();
    }

    // Moves `source` on by `seconds` and lets what falls due run.
    static void advance(ManualTimerSource& source, double seconds) {
        source.advance(std::chrono::duration_cast<TimerSource::Duration>(
            std::chrono::duration<double>(seconds)));
        QCoreApplication::processEvents();
    }

private:
    // Has the host run `actions` (JSON text of test.run's actions, each followed by a comma),
    // then send a marker event, and waits until the marker has come back.
    void run(const std::string& actions) {
        const auto marker = ++markers;
        await(client->call(
            "test.run",
            JSONValue::parse(R"({"actions":[)" + actions +
                             R"({"event":{"type":"firstSuggestion.checkpoint","checkpoint":)" +
                             std::to_string(marker) + R"(}},{"respond":{}}]})")));
        EXPECT_TRUE(spinUntil([&] { return lastMarker == marker; }));
    }

    QTemporaryDir scenarioDir;
    std::int64_t markers = 0;
    std::int64_t lastMarker = 0;
    std::optional<session::OwnedTask> events;
};

} // namespace torvane::runtime::testing
