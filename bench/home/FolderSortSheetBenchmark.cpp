// The folder slots of the Home log's rows and the review sheet of proposed folders over a Home of
// 20,000 chats, 30 folders and 5,000 chats in no folder with a proposal: the slot of every row
// (its folder, or the folder proposed for it) beside one bare pass that looks up each chat in the
// book's filing and its proposals (goal: within 2 times the bare pass), and building the sheet's
// entries beside the same pass (goal: within 2 times).

#include "Torvane/home/data/HomeModel.h"
#include "Torvane/home/folders/HomeFolderSortSheet.h"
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
constexpr int folderCount = 30;
// One chat in four is in no folder and has a proposal: 5,000.
constexpr int proposedEvery = 4;
constexpr double goal = 2.0;
// The clock's now: every chat is dated within the last day, 3 s apart.
constexpr std::int64_t nowSeconds = 1'780'000'000;

QCoreApplication& application() {
    return bench::coreApplication("folder-sort-sheet-bench");
}

std::string at(std::int64_t seconds) {
    return isoText(Instant(std::chrono::sys_seconds(std::chrono::seconds(seconds))));
}

std::string folderID(int f) {
    return "0000000" + std::to_string(1000 + f) + "-FOLD-4A1B-9C2D-FOLDERID";
}

std::string eventLine(const std::string& type, const std::string& member, const std::string& json) {
    return R"({"kind":"event","event":{"type":")" + type + R"(",")" + member + R"(":)" + json +
           "}}";
}

struct Home {
    Home()
        : clock(nowSeconds)
        , analytics(client, defaults, clock, scheduler, {})
        , link(std::make_shared<runtime::ManualTimerSource>())
        , chats(
              link, analytics,
              chat::ChatModel::Dependencies{&clock, std::make_shared<runtime::ManualTimerSource>()})
        , runs(link, analytics)
        , feed(link, analytics)
        , model(chats, feed, runs, analytics,
                HomeModel::Dependencies{std::make_shared<runtime::ManualTimerSource>(), &clock,
                                        [](std::function<void()>) {}})
        , folders({&defaults, nullptr, &clock, std::make_shared<runtime::ManualTimerSource>()}) {
        application();
        contracts::ChatSnapshot snapshot;
        contracts::HomeFoldersSnapshot books;
        books.assignment = contracts::HomeFolderMode::auto_;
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
            s.createdAt = at(nowSeconds - 60 - std::int64_t(i) * 3);
            s.updatedAt = s.createdAt;
            s.title = "Topic " + std::to_string(i);
            s.shortLabel = s.title;
            snapshot.chats.push_back(s);
            if (i % proposedEvery == 0) {
                books.manual.classified[s.id] = folderID(i % folderCount);
            } else {
                books.manual.folderOf[s.id] = folderID(i % folderCount);
            }
        }
        books.manual.classifiedFor = books.manual.folderSignature();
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
        folders.apply(*decoder
                           .decode(eventLine("homeFolders.updated", "snapshot",
                                             runtime::JSONValue::encode(books).text()))
                           .event);
        model.items();
    }

    // The bare pass: each chat of the Home looked up in the book's filing and its proposals.
    std::size_t bare() {
        std::size_t found = 0;
        const auto& book = folders.book();
        for (const auto& item : model.items()) {
            if (item.chatID) {
                found += book.folderOf.find(*item.chatID) != book.folderOf.end();
                found += book.classified.find(*item.chatID) != book.classified.end();
            }
        }
        return found;
    }

    identity::test::ManualClock clock;
    identity::test::FakeAnalyticsClient client;
    identity::UserDefaults defaults{QDir::tempPath() +
                                    QStringLiteral("/torvane-folder-sort-sheet-bench.ini")};
    identity::test::ManualScheduler scheduler;
    identity::NativeAnalytics analytics;
    runtime::RuntimeClient link;
    chat::ChatModel chats;
    runs::ExecutionsModel runs;
    suggestions::SuggestionsModel feed;
    HomeModel model;
    HomeOrganization folders;
    runtime::MessageDecoder decoder;
};

Home& fixture() {
    static auto* h = new Home();
    return *h;
}

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

void BM_RowFolderSlots(benchmark::State& state) {
    auto& h = fixture();
    Seconds computing{}, bare{};
    std::int64_t n = 0;
    std::size_t proposed = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        // What the log's record of each row takes: the slot, and a copy of a proposed folder.
        std::size_t shown = 0;
        const auto now = h.folders.now();
        for (const auto& item : h.model.items()) {
            if (!item.chatID) {
                continue;
            }
            const auto slot = h.folders.folderSlot(
                *item.chatID,
                std::chrono::time_point_cast<identity::TimePoint::duration>(item.historyDate), now);
            std::optional<organization::Folder> suggested;
            if (slot.suggested) {
                suggested = *slot.suggested;
            }
            shown += suggested.has_value() + (slot.folder != nullptr);
            benchmark::DoNotOptimize(suggested);
        }
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(h.bare());
        const auto t2 = Clock::now();
        proposed = shown;
        computing += t1 - t0;
        bare += t2 - t1;
        ++n;
    }
    state.counters["rows_with_folder_or_proposal"] = double(proposed);
    state.counters["slots_ms"] = computing.count() * 1e3 / double(n);
    state.counters["bare_pass_ms"] = bare.count() * 1e3 / double(n);
    state.counters["ratio"] = computing.count() / bare.count();
    state.counters["goal"] = goal;
}
BENCHMARK(BM_RowFolderSlots)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_SheetEntries(benchmark::State& state) {
    auto& h = fixture();
    Seconds computing{}, bare{};
    std::int64_t n = 0;
    std::size_t entries = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const auto built = HomeFolderSortSheet::entries(
            h.folders, h.model.items(),
            [&](const HomeItem& item) { return h.model.logTitle(item); },
            [&](const HomeItem& item) { return h.model.isHidden(item); });
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(h.bare());
        const auto t2 = Clock::now();
        entries = built.size();
        computing += t1 - t0;
        bare += t2 - t1;
        ++n;
    }
    state.counters["entries"] = double(entries);
    state.counters["entries_ms"] = computing.count() * 1e3 / double(n);
    state.counters["bare_pass_ms"] = bare.count() * 1e3 / double(n);
    state.counters["ratio"] = computing.count() / bare.count();
    state.counters["goal"] = goal;
}
BENCHMARK(BM_SheetEntries)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
