#pragma once
// The folder organisation model on the real link to the stand-in host, beside the chat model,
// with the host's events handed to both as the session does, analytics recorded, and
// hand-driven time for the link's time-outs and the model's own waits.

#include "Torvane/chat/ChatModel.h"
#include "Torvane/home/folders/HomeFolderCopy.h"
#include "Torvane/home/folders/HomeOrganization.h"
#include "Torvane/runtime/RuntimeClient.h"
#include "Torvane/runtime/bridge/RuntimeAnalytics.h"
#include "Torvane/session/OwnedTask.h"
#include "tests/Torvane/identity/TestSupport.h"
#include "tests/Torvane/runtime/RuntimeTestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <boost/json.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace torvane::home::testing {

using namespace torvane::runtime::testing;
using namespace torvane::home::organization;

inline contracts::HomeFolder hostFolder(std::string id, std::string name, std::int64_t color = 5) {
    contracts::HomeFolder f;
    f.color = color;
    f.id = std::move(id);
    f.name = std::move(name);
    return f;
}

// A host state with the given manual folders and filings.
inline contracts::HomeFoldersSnapshot hostState(std::int64_t revision,
                                                std::vector<contracts::HomeFolder> folders = {},
                                                std::map<std::string, std::string> folderOf = {}) {
    contracts::HomeFoldersSnapshot s;
    s.assignment = contracts::HomeFolderMode::auto_;
    s.folderMode = contracts::HomeFolderMode::manual;
    s.manual.folders = std::move(folders);
    s.manual.folderOf = std::move(folderOf);
    s.revision = revision;
    return s;
}

class FolderHarness {
public:
    // `scenario`: the stand-in host's scenario (JSON text).
    explicit FolderHarness(const std::string& scenario = R"({"chat": {"agent": false}})")
        : defaults(dir.filePath("d.ini"))
        , analytics(analyticsClient, defaults, clock, scheduler, {}) {
        app();
        const auto path = dir.filePath("scenario.json");
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(scenario.c_str());
        file.close();
        timers = std::make_shared<runtime::ManualTimerSource>();
        waits = std::make_shared<runtime::ManualTimerSource>();
        client = std::make_unique<runtime::RuntimeClient>(timers);
        runtime::connectAnalytics(*client, analytics);
        client->start(
            standInHost(TORVANE_SOURCE_DIR_PATH, {{"TORVANE_RUNTIME_SCENARIO", path.toStdString()},
                                                  {"HOME", dir.filePath("home").toStdString()}}));
        chats = std::make_unique<chat::ChatModel>(*client, analytics,
                                                  chat::ChatModel::Dependencies{&clock, waits});
        model = std::make_unique<HomeOrganization>(
            HomeOrganization::Dependencies{&defaults, &analytics, &clock, waits});
        model->connectRuntime(*client, chats.get());
        model->primaryButtonDown = [this] { return buttonDown; };
        model->markSeen = [this](const std::string& id) { seen.push_back(id); };
        events.emplace(readEvents(this, client->events()));
    }
    ~FolderHarness() {
        runtime::testing::stopHostCleanly(*client);
        events.reset();
        waits->advance(std::chrono::hours(1));
        model.reset();
        chats.reset();
        QCoreApplication::sendPostedEvents();
    }

    // The host reports its link up (or down).
    void link(bool up = true) {
        run(std::string(R"({"event":{"type":"runtime.connection","connected":)") +
            (up ? "true" : "false") + "}},");
    }
    // The host pushes its current folder state, and the model is connected and loaded.
    void load() {
        link(true);
        await(client->call("test.homeFolders.announce"));
        drain();
        EXPECT_TRUE(model->canEdit());
    }
    // The host pushes "homeFolders.updated" with `snapshot`.
    void push(const contracts::HomeFoldersSnapshot& snapshot) {
        run(R"({"event":{"type":"homeFolders.updated","snapshot":)" +
            runtime::JSONValue::encode(snapshot).text() + "}},");
    }
    // Waits until every event the host sent so far has reached the models.
    void drain() { run(""); }
    // Waits until no folder request is open.
    bool settle() {
        return spinUntil([&] { return model->unanswered() == 0; });
    }

    std::vector<boost::json::value> requests(const std::string& method) {
        auto journal = await(client->call<runtime::JSONValue>("test.journal"));
        const auto parsed = boost::json::parse(journal.value->text());
        std::vector<boost::json::value> out;
        for (const auto& m : parsed.as_object().at("received").as_array()) {
            const auto& o = m.as_object();
            if (o.contains("method") && o.at("method") == method.c_str()) {
                out.push_back(o.contains("params") ? o.at("params") : boost::json::value());
            }
        }
        return out;
    }
    std::size_t received(const std::string& method) { return requests(method).size(); }
    bool waitFor(const std::string& method, std::size_t count) {
        return spinUntil([&] { return received(method) >= count; });
    }
    // Answers the held requests with `answer` (JSON text of test.release's parameters).
    void release(const std::string& answer) {
        await(client->call("test.release", runtime::JSONValue::parse(answer)));
    }
    std::vector<identity::Properties> recorded(const std::string& name) const {
        std::vector<identity::Properties> out;
        for (const auto& p : analytics.pending()) {
            if (p.event == name) {
                out.push_back(p.properties);
            }
        }
        return out;
    }
    std::vector<std::string> folderNames() const {
        std::vector<std::string> out;
        for (const auto& f : model->folders()) {
            out.push_back(f.name);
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
    std::shared_ptr<runtime::ManualTimerSource> waits;
    std::unique_ptr<runtime::RuntimeClient> client;
    std::unique_ptr<chat::ChatModel> chats;
    std::unique_ptr<HomeOrganization> model;
    bool buttonDown = false;
    std::vector<std::string> seen;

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

    static session::OwnedTask readEvents(FolderHarness* self, runtime::RuntimeEventStream& stream) {
        for (;;) {
            auto next = stream.next();
            runtime::RuntimeEvent event = co_await next;
            if (const auto* marker = std::get_if<runtime::RuntimeEvent::FirstSuggestionCheckpoint>(
                    &event.payload())) {
                self->lastMarker = marker->checkpoint;
                continue;
            }
            if (self->chats) {
                self->chats->apply(event);
            }
            if (self->model) {
                self->model->apply(event);
            }
        }
    }

    std::optional<session::OwnedTask> events;
};

} // namespace torvane::home::testing
