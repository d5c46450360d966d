// The folder sidebar over a Home of 20,000 chats and 50 folders, 10 of them open: working out
// the open folders' chats beside one bare pass that looks up each chat in the book's filing
// (goal: within 2 times the bare pass); how often the Home's items are read with no folder open
// (goal: never); and how many chat rows a change that leaves the open folders' chats as they
// were draws again (goal: none).

#include "Torvane/home/folders/HomeFolderSidebarFolders.h"
#include "Torvane/home/folders/HomeFolderSidebarState.h"
#include "Torvane/runtime/JSONValue.h"
#include "Torvane/runtime/RuntimeClient.h"
#include "Torvane/runtime/RuntimeProtocol.h"
#include "Torvane/runtime/TimerSource.h"
#include "Torvane/suggestions/SuggestionsModel.h"
#include "bench/BenchApplication.h"
#include "tests/Torvane/identity/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <string>

using namespace torvane;
using namespace torvane::home;
using contracts::ChatSummary;

namespace {

constexpr int chatCount = 20000;
constexpr int folderCount = 50;
constexpr int openCount = 10;
constexpr double goal = 2.0;

QCoreApplication& application() {
    return bench::coreApplication("folder-sidebar-bench");
}

std::string at(int minute) {
    const auto t = std::chrono::sys_seconds(
                       std::chrono::sys_days(std::chrono::year(2026) / std::chrono::January / 1)) +
                   std::chrono::minutes(minute);
    return isoText(Instant(t));
}

std::string folderID(int f) {
    return "0000000" + std::to_string(1000 + f) + "-FOLD-4A1B-9C2D-FOLDERID";
}

std::string eventLine(const std::string& type, const std::string& member, const std::string& json) {
    return R"({"kind":"event","event":{"type":")" + type + R"(",")" + member + R"(":)" + json +
           "}}";
}

struct Sidebar {
    Sidebar()
        : analytics(client, defaults, clock, scheduler, {})
        , link(std::make_shared<runtime::ManualTimerSource>())
        , chats(link, analytics,
                chat::ChatModel::Dependencies{&identity::Clock::system(),
                                              std::make_shared<runtime::ManualTimerSource>()})
        , runs(link, analytics)
        , feed(link, analytics)
        , model(chats, feed, runs, analytics,
                HomeModel::Dependencies{std::make_shared<runtime::ManualTimerSource>(), &clock,
                                        [](std::function<void()>) {}})
        , folders({&defaults, nullptr, &identity::Clock::system(),
                   std::make_shared<runtime::ManualTimerSource>()}) {
        application();
        contracts::ChatSnapshot snapshot;
        books.assignment = contracts::HomeFolderMode::manual;
        books.folderMode = contracts::HomeFolderMode::manual;
        books.revision = 1;
        for (int f = 0; f < folderCount; ++f) {
            contracts::HomeFolder folder;
            folder.color = f % 9;
            folder.id = folderID(f);
            folder.name = "Folder " + std::to_string(f);
            books.manual.folders.push_back(folder);
        }
        for (int i = 0; i < chatCount; ++i) {
            ChatSummary s;
            // Chat ids as the host makes them: UUIDs.
            char id[40];
            std::snprintf(id, sizeof id, "%08X-1C2D-4E5F-8A9B-%012d", i, i * 7);
            s.id = id;
            s.createdAt = at(i * 26);
            s.updatedAt = s.createdAt;
            s.title = "Topic " + std::to_string(i);
            s.shortLabel = s.title;
            snapshot.chats.push_back(s);
            // One chat in six is in no folder.
            if (i % 6 != 0) {
                books.manual.folderOf[s.id] = folderID(i % folderCount);
            }
        }
        chats.apply(*decoder
                         .decode(eventLine("chat.updated", "update",
                                           runtime::JSONValue::encode(
                                               contracts::ChatUpdate{{}, std::nullopt, snapshot})
                                               .text()))
                         .event);
        folders.apply(*decoder
                           .decode(R"({"kind":"event","event":{"type":"runtime.connection",)"
                                   R"("connected":true}})")
                           .event);
        show();
        model.items();
    }
    // The host's next folder state.
    void show() {
        folders.apply(*decoder
                           .decode(eventLine("homeFolders.updated", "snapshot",
                                             runtime::JSONValue::encode(books).text()))
                           .event);
    }
    void openTen() {
        for (int f = 0; f < openCount; ++f) {
            if (!folders.isOpen(folderID(f * 5))) {
                folders.toggleOpen(folderID(f * 5));
            }
        }
    }

    identity::test::FakeAnalyticsClient client;
    identity::UserDefaults defaults{QDir::tempPath() +
                                    QStringLiteral("/torvane-folder-sidebar-bench.ini")};
    identity::test::ManualClock clock;
    identity::test::ManualScheduler scheduler;
    identity::NativeAnalytics analytics;
    runtime::RuntimeClient link;
    chat::ChatModel chats;
    runs::ExecutionsModel runs;
    suggestions::SuggestionsModel feed;
    HomeModel model;
    HomeOrganization folders;
    runtime::MessageDecoder decoder;
    contracts::HomeFoldersSnapshot books;
};

Sidebar& fixture() {
    static auto* s = new Sidebar();
    return *s;
}

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

void BM_OpenFoldersChats(benchmark::State& state) {
    auto& s = fixture();
    s.openTen();
    Seconds computing{}, bare{};
    std::int64_t n = 0;
    std::size_t listed = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const auto open = HomeFolderSidebarFolders::openFolders(s.folders, s.model);
        const auto t1 = Clock::now();
        // The bare pass: each chat of the Home looked up in the book's filing.
        std::size_t filed = 0;
        const auto& folderOf = s.folders.folderOf();
        for (const auto& item : s.model.items()) {
            if (item.chatID) {
                filed += folderOf.find(*item.chatID) != folderOf.end();
            }
        }
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(filed);
        listed = open.size();
        computing += t1 - t0;
        bare += t2 - t1;
        ++n;
    }
    state.counters["open_folders"] = double(listed);
    state.counters["compute_ms"] = computing.count() * 1e3 / double(n);
    state.counters["bare_pass_ms"] = bare.count() * 1e3 / double(n);
    state.counters["ratio"] = computing.count() / bare.count();
    state.counters["goal"] = goal;
}
BENCHMARK(BM_OpenFoldersChats)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_NoFolderOpenReadsNoItems(benchmark::State& state) {
    auto& s = fixture();
    for (const auto& key : std::set<std::string>(s.folders.expandedFolders())) {
        s.folders.toggleOpen(key);
    }
    int reads = 0;
    std::int64_t n = 0;
    for (auto _ : state) {
        auto sources = HomeFolderSidebarFolders::of(s.model);
        const auto items = sources.items;
        sources.items = [&reads, items]() -> const HomeItemList& {
            ++reads;
            return items();
        };
        benchmark::DoNotOptimize(HomeFolderSidebarFolders::openFolders(s.folders, sources));
        ++n;
    }
    state.counters["item_reads_per_computation"] = double(reads) / double(n);
    state.counters["item_reads_goal"] = 0;
}
BENCHMARK(BM_NoFolderOpenReadsNoItems)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

void BM_AnUnchangedListDrawsNoChatRow(benchmark::State& state) {
    auto& s = fixture();
    s.openTen();
    HomeFolderSidebarState sidebar;
    sidebar.setModel(&s.model);
    sidebar.setOrganization(&s.folders);
    sidebar.refresh();
    int drawn = 0;
    std::int64_t changes = 0;
    for (auto _ : state) {
        // The host renames a closed folder: every open folder lists the same chats.
        s.books.revision += 1;
        s.books.manual.folders[1].name = "Renamed " + std::to_string(changes);
        s.show();
        sidebar.refresh();
        drawn += sidebar.rows()->lastChanges().drawnChats;
        ++changes;
    }
    state.counters["chat_rows"] = double(sidebar.rows()->count());
    state.counters["drawn_chat_rows_per_change"] = double(drawn) / double(changes);
    state.counters["drawn_goal"] = 0;
}
BENCHMARK(BM_AnUnchangedListDrawsNoChatRow)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

BENCHMARK_MAIN();
