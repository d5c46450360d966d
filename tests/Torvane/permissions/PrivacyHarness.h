#pragma once
// The privacy model on the real link to the stand-in host, with the host's events read by one
// loop and handed to the model as the session does, the host's journal of what it received,
// and a private set of XDG folders holding the installed apps' desktop entries and icons.

#include "Torvane/permissions/PrivacyModel.h"
#include "Torvane/runtime/RuntimeClient.h"
#include "Torvane/session/OwnedTask.h"
#include "tests/Torvane/permissions/AnalyticsProbe.h"
#include "tests/Torvane/runtime/RuntimeTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <boost/json.hpp>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace torvane::permissions::testing {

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

// Folders standing in for the user's and the system's XDG data folders.
class DataFolders {
public:
    std::string user() const { return (root() / "user").string(); }
    std::string system() const { return (root() / "system").string(); }
    std::filesystem::path root() const { return dir.path().toStdString(); }

    // Writes an application entry; `folder` is "user", "system" or any path below the root.
    std::string entry(const std::string& folder, const std::string& relative,
                      const std::string& name, const std::string& extra = "") const {
        const auto path = root() / folder / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=true\n"
                            << extra;
        return path.string();
    }
    void icon(const std::string& folder, const std::string& name) const {
        const auto path = root() / folder / "icons/hicolor/48x48/apps" / (name + ".png");
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << "png";
    }
    platform::xdg::EnvironmentReader environment() const {
        std::map<std::string, std::string> values{{"XDG_DATA_HOME", user()},
                                                  {"XDG_DATA_DIRS", system()}};
        return [values](const std::string& name) -> std::optional<std::string> {
            auto it = values.find(name);
            return it == values.end() ? std::nullopt : std::optional(it->second);
        };
    }

private:
    QTemporaryDir dir;
};

class PrivacyHarness {
public:
    // `scenario`: the stand-in host's scenario (JSON text).
    explicit PrivacyHarness(const std::string& scenario = "{}") {
        app();
        const auto path = scenarioDir.filePath("scenario.json");
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(scenario.c_str());
        file.close();
        timers = std::make_shared<runtime::ManualTimerSource>();
        client = std::make_unique<runtime::RuntimeClient>(timers);
        client->start(standInHost(TORVANE_SOURCE_DIR_PATH,
                                  {{"TORVANE_RUNTIME_SCENARIO", path.toStdString()}}));
        PrivacyModel::Services services;
        services.runningAppFiles = [this] { return running; };
        services.environment = folders.environment();
        services.analytics = &probe.analytics;
        model = std::make_unique<PrivacyModel>(*client, std::move(services));
        events.emplace(readEvents(this, client->events()));
    }
    ~PrivacyHarness() {
        std::stop_source now;
        now.request_stop();
        await(client->stop(now.get_token()));
        events.reset();
    }

    // The requests of `method` the host received, as JSON objects, in order.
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
    // Has the host push `event` (JSON text) and waits until the model has taken it.
    void push(const std::string& event) { run(R"({"event":)" + event + "},"); }
    // Waits until every event the host sent so far has reached the model.
    void drain() { run(""); }
    // Answers the held requests with `answer` (JSON text of test.release's parameters).
    void release(const std::string& answer) {
        await(client->call("test.release", runtime::JSONValue::parse(answer)));
    }
    bool waitFor(const std::string& method, std::size_t count) {
        return spinUntil([&] { return received(method) >= count; });
    }

    AnalyticsProbe probe;
    DataFolders folders;
    std::vector<std::string> running;
    QTemporaryDir scenarioDir;
    std::shared_ptr<runtime::ManualTimerSource> timers;
    std::unique_ptr<runtime::RuntimeClient> client;
    std::unique_ptr<PrivacyModel> model;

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

    static session::OwnedTask readEvents(PrivacyHarness* self,
                                         runtime::RuntimeEventStream& stream) {
        for (;;) {
            auto next = stream.next();
            runtime::RuntimeEvent event = co_await next;
            if (const auto* marker = std::get_if<runtime::RuntimeEvent::FirstSuggestionCheckpoint>(
                    &event.payload())) {
                self->lastMarker = marker->checkpoint;
                continue;
            }
            self->model->apply(event);
        }
    }

    std::optional<session::OwnedTask> events;
};

} // namespace torvane::permissions::testing
