#pragma once
// The folder organisation model on the real link to the stand-in host, beside the chat model,
// with the host's events handed to both as the session does, analytics recorded, and
// hand-driven time for the link's time-outs and the model's own waits.

#include "Torvane/chat/ChatModel.h"
#include "Torvane/home/folders/HomeFolderCopy.h"
#include "Torvane/home/folders/HomeOrganization.h"
#include "Torvane/runtime/bridge/RuntimeAnalytics.h"
#include "tests/Torvane/runtime/HostHarness.h"

#include <map>
#include <memory>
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

class FolderHarness : public KeptAnalytics, public HostHarness {
public:
    // `scenario`: the stand-in host's scenario (JSON text).
    explicit FolderHarness(const std::string& scenario = R"({"chat": {"agent": false}})") {
        runtime::connectAnalytics(*client, analytics);
        startHost(scenario, {{"HOME", dir.filePath("home").toStdString()}});
        chats = std::make_unique<chat::ChatModel>(*client, analytics,
                                                  chat::ChatModel::Dependencies{&clock, waits});
        model = std::make_unique<HomeOrganization>(
            HomeOrganization::Dependencies{&defaults, &analytics, &clock, waits});
        model->connectRuntime(*client, chats.get());
        model->primaryButtonDown = [this] { return buttonDown; };
        model->markSeen = [this](const std::string& id) { seen.push_back(id); };
        readEvents([this](const runtime::RuntimeEvent& event) {
            if (chats) {
                chats->apply(event);
            }
            if (model) {
                model->apply(event);
            }
        });
    }
    ~FolderHarness() {
        stopHost(Ending::cleanly);
        waits->advance(std::chrono::hours(1));
        model.reset();
        chats.reset();
        QCoreApplication::sendPostedEvents();
    }

    // The host reports its link up (or down).
    void link(bool up = true) {
        HostHarness::push(std::string(R"({"type":"runtime.connection","connected":)") +
                          (up ? "true" : "false") + "}");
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
        HostHarness::push(R"({"type":"homeFolders.updated","snapshot":)" +
                          runtime::JSONValue::encode(snapshot).text() + "}");
    }
    // Waits until no folder request is open.
    bool settle() {
        return spinUntil([&] { return model->unanswered() == 0; });
    }

    // The parameters of every request of `method` the host received, oldest first.
    std::vector<boost::json::value> requests(const std::string& method) {
        return parameters(method);
    }
    std::vector<std::string> folderNames() const {
        std::vector<std::string> out;
        for (const auto& f : model->folders()) {
            out.push_back(f.name);
        }
        return out;
    }

    std::shared_ptr<runtime::ManualTimerSource> waits =
        std::make_shared<runtime::ManualTimerSource>();
    std::unique_ptr<chat::ChatModel> chats;
    std::unique_ptr<HomeOrganization> model;
    bool buttonDown = false;
    std::vector<std::string> seen;
};

} // namespace torvane::home::testing
