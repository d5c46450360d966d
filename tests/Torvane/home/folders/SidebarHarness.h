#pragma once
// The folder sidebar's state over the real Home model and the folder model, both on the link to
// the stand-in host and joined to each other as the session joins them, with hand-driven time.

#include "Torvane/home/data/HomeModel.h"
#include "Torvane/home/folders/HomeFolderSidebarState.h"
#include "Torvane/suggestions/SuggestionsModel.h"
#include "tests/Torvane/chat/ChatHarness.h"
#include "tests/Torvane/home/folders/FolderHarness.h"

#include <QPointer>
#include <memory>

namespace torvane::home::testing {

using chat::testing::chatRecord;
using chat::testing::stateOf;
using chat::testing::summary;

class SidebarHarness : public FolderHarness {
public:
    explicit SidebarHarness(const std::string& scenario = R"({"chat": {"agent": false}})")
        : FolderHarness(scenario) {
        executions = std::make_unique<runs::ExecutionsModel>(*client, analytics);
        feed = std::make_unique<suggestions::SuggestionsModel>(*client, analytics);
        home = std::make_unique<HomeModel>(*chats, *feed, *executions, analytics,
                                           HomeModel::Dependencies{waits, &clock, {}});
        QPointer<HomeOrganization> folders(model.get());
        QPointer<HomeModel> homeModel(home.get());
        home->folders.enabled = [folders] { return folders && folders->enabled(); };
        home->folders.includes = [folders](const HomeItem& item) {
            return !folders || folders->includes({item.chatID, {}}, folders->scope());
        };
        home->folders.narrows = [folders] { return folders && folders->narrows(); };
        home->folders.showAllChats = [folders] {
            if (folders) {
                folders->setScope(AllChats{});
            }
        };
        model->items = [homeModel] {
            std::vector<Item> out;
            if (homeModel) {
                for (const auto& item : homeModel->items()) {
                    out.push_back(
                        {item.chatID, std::chrono::time_point_cast<identity::TimePoint::duration>(
                                          item.historyDate)});
                }
            }
            return out;
        };
        model->onNarrowed = [homeModel] {
            if (homeModel) {
                homeModel->setShowing(HomeModel::List::all);
            }
        };
        for (const auto signal : {&HomeOrganization::scopeChanged, &HomeOrganization::booksChanged,
                                  &HomeOrganization::settingsChanged}) {
            QObject::connect(model.get(), signal, home.get(), &HomeModel::refreshFolders);
        }
        sidebar = std::make_unique<HomeFolderSidebarState>();
        sidebar->setModel(home.get());
        sidebar->setOrganization(model.get());
    }
    ~SidebarHarness() {
        sidebar.reset();
        home.reset();
        feed.reset();
        executions.reset();
    }

    // The host pushes a chat list of these summaries.
    void chatsAre(const std::vector<contracts::ChatSummary>& list) {
        HostHarness::push(
            R"({"type":"chat.updated","update":)" +
            runtime::JSONValue::encode(contracts::ChatUpdate{{}, std::nullopt, stateOf(list)})
                .text() +
            "}");
    }
    HomeItem itemOf(const std::string& id) {
        auto found = home->item(id);
        EXPECT_TRUE(found) << id;
        return found.value_or(HomeItem{});
    }
    // The sidebar's rows by key, after a refresh.
    std::vector<std::string> rowKeys() {
        sidebar->refresh();
        std::vector<std::string> out;
        for (const auto& r : sidebar->rows()->rowList()) {
            out.push_back(r.key);
        }
        return out;
    }

    std::unique_ptr<runs::ExecutionsModel> executions;
    std::unique_ptr<suggestions::SuggestionsModel> feed;
    std::unique_ptr<HomeModel> home;
    std::unique_ptr<HomeFolderSidebarState> sidebar;
};

} // namespace torvane::home::testing
