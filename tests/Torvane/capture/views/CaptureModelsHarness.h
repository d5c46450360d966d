#pragma once
// The recording and knowledge models on the real link to the stand-in host, with the host's
// events read by one loop and handed to both models as the session does, and the host's
// journal of what it received.

#include "Torvane/capture/RecordingModel.h"
#include "Torvane/capture/RoruzModel.h"
#include "Torvane/runtime/RuntimeClient.h"
#include "Torvane/session/OwnedTask.h"
#include "tests/Torvane/identity/TestSupport.h"
#include "tests/Torvane/runtime/RuntimeTestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <boost/json.hpp>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace torvane::capture::testing {

using namespace torvane::runtime::testing;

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
using runtime::testing::await;
using runtime::testing::watch;

class ModelsHarness {
public:
    // `scenario`: the stand-in host's scenario (JSON text).
    explicit ModelsHarness(const std::string& scenario = "{}")
        : defaults(dir.filePath("d.ini"))
        , analytics(analyticsClient, defaults, clock, scheduler, {}) {
        app();
        const auto path = dir.filePath("scenario.json");
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(scenario.c_str());
        file.close();
        timers = std::make_shared<runtime::ManualTimerSource>();
        client = std::make_unique<runtime::RuntimeClient>(timers);
        client->start(standInHost(TORVANE_SOURCE_DIR_PATH,
                                  {{"TORVANE_RUNTIME_SCENARIO", path.toStdString()}}));
        recording = std::make_unique<RecordingModel>(*client, analytics);
        roruz = std::make_unique<RoruzModel>(*client, analytics);
        events.emplace(readEvents(this, client->events()));
    }
    ~ModelsHarness() {
        stopHostCleanly(*client);
        // Stopped: the stream resumes the loop no more.
        events.reset();
    }

    // How many requests of `method` the host has received.
    std::size_t received(const std::string& method) {
        auto journal = await(client->call<runtime::JSONValue>("test.journal"));
        const auto parsed = boost::json::parse(journal.value->text());
        std::size_t n = 0;
        for (const auto& m : parsed.as_object().at("received").as_array()) {
            const auto& o = m.as_object();
            if (o.contains("method") && o.at("method") == method.c_str()) {
                ++n;
            }
        }
        return n;
    }
    // Has the host push `event` (JSON text) and waits until the models have taken it. A call's
    // answer can resume its caller before the events sent ahead of it reach the models, so the
    // wait is for a marker event behind it, which every earlier event precedes.
    void push(const std::string& event) { run(R"({"event":)" + event + "},"); }
    // Waits until every event the host sent so far has reached the models.
    void drain() { run(""); }
    // Answers the held requests with `answer` (JSON text of test.release's parameters).
    void release(const std::string& answer) {
        await(client->call("test.release", runtime::JSONValue::parse(answer)));
    }
    // The host has received `count` requests of `method`.
    bool waitFor(const std::string& method, std::size_t count) {
        return spinUntil([&] { return received(method) >= count; });
    }

    QTemporaryDir dir;
    identity::test::ManualClock clock;
    identity::test::ManualScheduler scheduler;
    identity::test::FakeAnalyticsClient analyticsClient;
    identity::UserDefaults defaults;
    identity::NativeAnalytics analytics;
    std::shared_ptr<runtime::ManualTimerSource> timers;
    std::unique_ptr<runtime::RuntimeClient> client;
    std::unique_ptr<RecordingModel> recording;
    std::unique_ptr<RoruzModel> roruz;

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

    static session::OwnedTask readEvents(ModelsHarness* self, runtime::RuntimeEventStream& stream) {
        for (;;) {
            auto next = stream.next();
            runtime::RuntimeEvent event = co_await next;
            if (const auto* marker = std::get_if<runtime::RuntimeEvent::FirstSuggestionCheckpoint>(
                    &event.payload())) {
                self->lastMarker = marker->checkpoint;
                continue;
            }
            self->recording->apply(event);
            self->roruz->apply(event);
        }
    }

    std::optional<session::OwnedTask> events;
};

} // namespace torvane::capture::testing
