// A Home of 10,000 chats and 2,000 runs: building its items, applying a filter and answering a
// local search, each beside a bare pass over the same records (goal: within 5 times the bare
// pass), and one "chat.updated" of one chat beside a bare diff of the same ids (goal: 4 ms), which
// must build that one item again and no other.

#include "Torvane/home/data/HomeModel.h"
#include "Torvane/runtime/JSONValue.h"
#include "Torvane/runtime/RuntimeClient.h"
#include "Torvane/runtime/RuntimeProtocol.h"
#include "Torvane/runtime/TimerSource.h"
#include "bench/BenchApplication.h"
#include "bench/QuietAnalytics.h"

#include <QCoreApplication>
#include <QDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

using namespace torvane;
using namespace torvane::home;
using contracts::ChatSummary;

namespace {

using bench::NoClient;
using bench::NoScheduler;
using bench::SteadyClock;

constexpr int chatCount = 10000;
constexpr int runCount = 2000;
constexpr double goal = 5.0;

QCoreApplication& application() {
    return bench::coreApplication("home-bench");
}

std::string at(int minute) {
    char text[40];
    std::snprintf(text, sizeof text, "2026-03-%02dT%02d:%02d:00.000Z", 1 + minute / 1440,
                  minute / 60 % 24, minute % 60);
    return text;
}

ChatSummary summaryOf(int i, int minute) {
    ChatSummary s;
    s.id = "chat-" + std::to_string(i);
    s.createdAt = at(i % 20000);
    s.updatedAt = at(minute);
    s.latestUpdateAt = at(minute + 1);
    s.title = "A chat about topic " + std::to_string(i);
    s.shortLabel = "Topic " + std::to_string(i);
    contracts::ChatMessage first;
    first.id = "m" + std::to_string(i);
    first.role = contracts::ChatRole::user;
    first.text = "Please look into the matter of item " + std::to_string(i) + " for me.";
    first.createdAt = s.createdAt;
    s.firstMessage = first;
    s.isUnread = i % 3 == 0;
    if (i % 10 == 0) {
        s.suggestionUpdatedAt = s.updatedAt;
        contracts::RevisionEntry r;
        r.kind = contracts::FluffyKind::suggestion;
        r.revision = 1;
        r.shortLabel = "Idea " + std::to_string(i);
        r.title = "An idea about " + std::to_string(i);
        r.message = "A suggestion message " + std::to_string(i);
        r.createdAt = s.createdAt;
        s.entries.push_back(r);
    }
    return s;
}

std::string chatEvent(const contracts::ChatUpdate& update) {
    return R"({"kind":"event","event":{"type":"chat.updated","update":)" +
           runtime::JSONValue::encode(update).text() + "}}";
}

struct Home {
    Home()
        : analytics(client, defaults, clock, scheduler, {})
        , link(std::make_shared<runtime::ManualTimerSource>())
        , chats(link, analytics,
                chat::ChatModel::Dependencies{&identity::Clock::system(),
                                              std::make_shared<runtime::ManualTimerSource>()})
        , runs(link, analytics)
        , feed(link, analytics)
        , model(chats, feed, runs, analytics,
                HomeModel::Dependencies{std::make_shared<runtime::ManualTimerSource>(), &clock,
                                        [](std::function<void()>) {}}) {
        application();
        runtime::MessageDecoder decoder;
        contracts::ChatSnapshot snapshot;
        for (int i = 0; i < chatCount; ++i) {
            snapshot.chats.push_back(summaryOf(i, i));
        }
        chats.apply(*decoder.decode(chatEvent({{}, std::nullopt, snapshot})).event);
        contracts::ExecutionsSnapshot executions;
        for (int i = 0; i < runCount; ++i) {
            contracts::Execution e;
            e.id = "execution_" + std::to_string(i);
            e.chatId = "chat-" + std::to_string(i * 5);
            e.createdAt = at(i);
            e.shortLabel = "Run " + std::to_string(i);
            e.status =
                i % 2 ? contracts::ExecutionStatus::succeeded : contracts::ExecutionStatus::failed;
            if (i % 2) {
                e.result = contracts::ExecutionResult{};
                e.result->label = "Result";
            }
            executions.executions.push_back(e);
        }
        runs.apply(
            *decoder
                 .decode(R"({"kind":"event","event":{"type":"executions.updated","snapshot":)" +
                         runtime::JSONValue::encode(executions).text() + "}}")
                 .event);
    }

    NoClient client;
    identity::UserDefaults defaults{QDir::tempPath() + QStringLiteral("/torvane-home-bench.ini")};
    SteadyClock clock;
    NoScheduler scheduler;
    identity::NativeAnalytics analytics;
    runtime::RuntimeClient link;
    chat::ChatModel chats;
    runs::ExecutionsModel runs;
    suggestions::SuggestionsModel feed;
    HomeModel model;
};

Home& home() {
    static auto* h = new Home();
    return *h;
}

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

void report(benchmark::State& state, Seconds work, Seconds bare, std::int64_t n) {
    state.counters["work_us"] = work.count() * 1e6 / double(n);
    state.counters["bare_us"] = bare.count() * 1e6 / double(n);
    state.counters["ratio"] = work.count() / bare.count();
    state.counters["goal"] = goal;
}

// The bare pass: one flat copy of each summary's shown fields.
struct Flat {
    std::string id, title, text, createdAt;
};

void BM_BuildItemsBesideBarePass(benchmark::State& state) {
    auto& h = home();
    const auto& summaries = h.chats.summaryList();
    Seconds work{}, bare{};
    std::int64_t n = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        BuiltThreads cache;
        auto items = HomeItems::items(summaries, h.chats.pending(), cache);
        benchmark::DoNotOptimize(items.get());
        const auto t1 = Clock::now();
        std::vector<Flat> flat;
        flat.reserve(summaries.size());
        for (const auto& s : summaries) {
            flat.push_back(
                {s->id, s->title, s->firstMessage ? s->firstMessage->text : "", s->createdAt});
        }
        benchmark::DoNotOptimize(flat.data());
        const auto t2 = Clock::now();
        work += t1 - t0;
        bare += t2 - t1;
        ++n;
    }
    state.counters["items"] = double(h.model.items().size());
    report(state, work, bare, n);
}
BENCHMARK(BM_BuildItemsBesideBarePass)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Applying a filter: the lists worked out again and the log's rows updated, beside a bare pass
// that keeps the items whose chat is hidden or not.
void BM_ApplyFilterBesideBarePass(benchmark::State& state) {
    auto& h = home();
    const auto items = h.model.items();
    Seconds work{}, bare{};
    std::int64_t n = 0;
    bool on = false;
    for (auto _ : state) {
        on = !on;
        const auto t0 = Clock::now();
        h.model.setFilters(HomeFilters{.hidden = on, .results = !on});
        benchmark::DoNotOptimize(h.model.logModel()->count());
        const auto t1 = Clock::now();
        std::vector<const HomeItem*> kept;
        kept.reserve(items.size());
        for (const auto& item : items) {
            if (on || (item.chatID && !h.chats.isHidden(*item.chatID))) {
                kept.push_back(&item);
            }
        }
        benchmark::DoNotOptimize(kept.data());
        const auto t2 = Clock::now();
        work += t1 - t0;
        bare += t2 - t1;
        ++n;
    }
    state.counters["listed"] = h.model.logModel()->count();
    report(state, work, bare, n);
}
BENCHMARK(BM_ApplyFilterBesideBarePass)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A local search over every item, beside a bare pass that looks for the query in each title.
void BM_SearchBesideBarePass(benchmark::State& state) {
    auto& h = home();
    const auto items = h.model.items();
    const std::string query = "topic 42";
    const auto q = QString::fromStdString(query);
    Seconds work{}, bare{};
    std::int64_t n = 0;
    std::size_t matches = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const auto found = HomeSearch::matching(query, {}, items);
        matches = found.matches.size();
        const auto t1 = Clock::now();
        std::size_t hits = 0;
        for (const auto& item : items) {
            hits += QString::fromStdString(item.title).contains(q, Qt::CaseInsensitive);
        }
        benchmark::DoNotOptimize(hits);
        const auto t2 = Clock::now();
        work += t1 - t0;
        bare += t2 - t1;
        ++n;
    }
    state.counters["matches"] = double(matches);
    report(state, work, bare, n);
}
BENCHMARK(BM_SearchBesideBarePass)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One "chat.updated" patch of one chat: the model takes it, the Home's items and lists follow
// (goal: 4 ms, a quarter of a frame), beside a bare diff of the same ids before and after (each
// id looked up among the ones before, its place compared); `rebuilt` counts the items built again
// (goal 1).
constexpr double updateGoalMs = 4;

void BM_OneChatUpdated(benchmark::State& state) {
    auto& h = home();
    // The history list is laid out once read, and followed from then on: read, as by a view.
    h.model.historyModel();
    runtime::MessageDecoder decoder;
    std::vector<runtime::RuntimeEvent> events;
    for (int k = 0; k < 64; ++k) {
        contracts::ChatPatch patch;
        auto s = summaryOf(777, 30000 + k);
        patch.chats.push_back(s);
        events.push_back(*decoder.decode(chatEvent({{}, patch, std::nullopt})).event);
    }
    const auto ids = [&] {
        std::vector<std::string> out;
        out.reserve(h.chats.summaryList().size());
        for (const auto& s : h.chats.summaryList()) {
            out.push_back(s->id);
        }
        return out;
    };
    std::size_t rebuilt = 0;
    std::size_t differing = 0;
    std::int64_t n = 0;
    Seconds work{}, bare{};
    auto previous = ids();
    for (auto _ : state) {
        const auto t0 = Clock::now();
        h.chats.apply(events[std::size_t(n) % events.size()]);
        const auto t1 = Clock::now();
        state.PauseTiming();
        const auto next = ids();
        state.ResumeTiming();
        const auto t2 = Clock::now();
        std::unordered_map<std::string_view, std::size_t> at;
        at.reserve(previous.size());
        for (std::size_t i = 0; i < previous.size(); ++i) {
            at.emplace(previous[i], i);
        }
        std::size_t moved = 0;
        for (std::size_t i = 0; i < next.size(); ++i) {
            const auto found = at.find(next[i]);
            moved += found == at.end() || found->second != i;
        }
        benchmark::DoNotOptimize(moved);
        const auto t3 = Clock::now();
        differing += moved;
        previous = next;
        work += t1 - t0;
        bare += t3 - t2;
        rebuilt += h.model.lastRebuilt();
        ++n;
    }
    state.counters["work_ms"] = work.count() * 1e3 / double(n);
    state.counters["bare_diff_ms"] = bare.count() * 1e3 / double(n);
    state.counters["ratio"] = work.count() / bare.count();
    state.counters["goal_ms"] = updateGoalMs;
    state.counters["rebuilt_per_update"] = double(rebuilt) / double(n);
    state.counters["rebuilt_goal"] = 1;
    state.counters["rows_changed"] =
        h.model.historyModel()->lastChanges().changed + h.model.historyModel()->lastChanges().moved;
    benchmark::DoNotOptimize(differing);
}
BENCHMARK(BM_OneChatUpdated)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
