#pragma once
// The workspace and synced-folder models on the real link to the stand-in host, with the host's
// events read by one loop and handed to both models as the session does, a simulated desktop
// workspace, a private data folder, and the host's journal of what it received.

#include "Torvane/runtime/RuntimeClient.h"
#include "Torvane/session/OwnedTask.h"
#include "Torvane/settings/sections/SyncedFoldersModel.h"
#include "Torvane/settings/sections/WorkspaceSettingsModel.h"
#include "tests/Torvane/permissions/AnalyticsProbe.h"
#include "tests/Torvane/runtime/RuntimeTestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <boost/json.hpp>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace torvane::settings::testing {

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

class SettingsHarness {
public:
    // `scenario`: the stand-in host's scenario (JSON text).
    explicit SettingsHarness(const std::string& scenario = "{}") {
        app();
        const auto path = scenarioDir.filePath("scenario.json");
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(scenario.c_str());
        file.close();
        std::filesystem::create_directories(dataRoot());
        timers = std::make_shared<runtime::ManualTimerSource>();
        client = std::make_unique<runtime::RuntimeClient>(timers);
        client->start(standInHost(TORVANE_SOURCE_DIR_PATH,
                                  {{"TORVANE_RUNTIME_SCENARIO", path.toStdString()}}));
        workspace = std::make_unique<WorkspaceSettingsModel>(*client, probe.analytics);
        SyncedFoldersModel::Services services;
        services.workspace = &desktop;
        services.dataFolders = [this] { return std::vector<std::filesystem::path>{dataRoot()}; };
        services.now = [] { return QDateTime(QDate(2026, 12, 18), QTime(12, 0), Qt::UTC); };
        services.analytics = &probe.analytics;
        folders = std::make_unique<SyncedFoldersModel>(*client, std::move(services));
        events.emplace(readEvents(this, client->events()));
    }
    ~SettingsHarness() {
        std::stop_source now;
        now.request_stop();
        await(client->stop(now.get_token()));
        events.reset();
    }

    std::filesystem::path root() const { return dir.path().toStdString(); }
    std::filesystem::path dataRoot() const { return root() / "data"; }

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
    // Has the host push `event` (JSON text) and waits until the models have taken it.
    void push(const std::string& event) { run(R"({"event":)" + event + "},"); }
    void drain() { run(""); }
    void release(const std::string& answer) {
        await(client->call("test.release", runtime::JSONValue::parse(answer)));
    }
    void call(const std::string& method, const std::string& params = "{}") {
        await(client->call(method, runtime::JSONValue::parse(params)));
    }
    bool waitFor(const std::string& method, std::size_t count) {
        return spinUntil([&] { return received(method) >= count; });
    }

    permissions::testing::AnalyticsProbe probe;
    platform::workspace::SimulatedWorkspace desktop;
    QTemporaryDir dir;
    QTemporaryDir scenarioDir;
    std::shared_ptr<runtime::ManualTimerSource> timers;
    std::unique_ptr<runtime::RuntimeClient> client;
    std::unique_ptr<WorkspaceSettingsModel> workspace;
    std::unique_ptr<SyncedFoldersModel> folders;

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

    static session::OwnedTask readEvents(SettingsHarness* self,
                                         runtime::RuntimeEventStream& stream) {
        for (;;) {
            auto next = stream.next();
            runtime::RuntimeEvent event = co_await next;
            if (const auto* marker = std::get_if<runtime::RuntimeEvent::FirstSuggestionCheckpoint>(
                    &event.payload())) {
                self->lastMarker = marker->checkpoint;
                continue;
            }
            self->workspace->apply(event);
            self->folders->apply(event);
        }
    }

    std::optional<session::OwnedTask> events;
};

} // namespace torvane::settings::testing
