// The dock model over a Home of 5,000 chats, each figure beside its goal in the same run:
//   - one rebuild of the rail (`refreshItems()`), beside computing the same pill states of every
//     item alone (goal: within 2 times);
//   - 100 "chat.updated" events, each followed by one turn of the event loop: the rebuilds
//     (goal: at most one a turn), the rows handed to the views (goal: only when a listed row
//     would look different), and the rows rebuilt for progress (goal: only the listed rows).

#include "Torvane/home/data/HomeModel.h"
#include "Torvane/home/log/HomeLogDismissals.h"
#include "Torvane/overlays/dock/AmbientDockModel.h"
#include "Torvane/overlays/dock/PillState.h"
#include "Torvane/runtime/JSONValue.h"
#include "Torvane/runtime/RuntimeClient.h"
#include "Torvane/runtime/RuntimeProtocol.h"
#include "Torvane/runtime/TimerSource.h"
#include "bench/BenchApplication.h"
#include "tests/Torvane/identity/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <benchmark/benchmark.h>
#include <chrono>

using namespace torvane;
using namespace torvane::home;

namespace {

constexpr int chatCount = 5000;
constexpr int updateCount = 100;
constexpr double refreshGoal = 2.0;

QCoreApplication& application() {
    return bench::coreApplication("dock-bench");
}

std::string at(int minute) {
    const auto t = std::chrono::sys_seconds(
                       std::chrono::sys_days(std::chrono::year(2026) / std::chrono::January / 1)) +
                   std::chrono::minutes(minute);
    return isoText(Instant(t));
}

std::string event(const std::string& type, const std::string& member, const std::string& json) {
    return R"({"kind":"event","event":{"type":")" + type + R"(",")" + member + "\":" + json + "}}";
}

contracts::ChatSummary summaryOf(int i) {
    contracts::ChatSummary s;
    s.id = "chat-" + std::to_string(i);
    s.createdAt = at(i);
    s.updatedAt = at(i + 1);
    s.title = "Topic " + std::to_string(i);
    s.shortLabel = s.title;
    return s;
}

contracts::ThreadState threadOf(int i, contracts::ThreadPhase phase) {
    contracts::ThreadState t;
    t.kind = contracts::ThreadKind::chat;
    t.phase = phase;
    t.controls = contracts::ThreadControls::reply;
    if (phase == contracts::ThreadPhase::needsInput) {
        t.inputRequest = contracts::ExecutionInputRequest{};
        t.inputRequest->id = "q" + std::to_string(i);
        t.inputRequest->question = "Which one?";
    }
    return t;
}

// A Home of 5,000 chats, one minute apart, four waiting for an answer (the oldest among them, so
// a rebuild reads every item before it has found them), every eleventh running; the clock sits a
// day after the newest, so with the default limit only the running and waiting ones are listed and
// the rest are aged, as on a person's machine after a night.
struct Home {
    Home()
        : analytics(client, defaults, clock, scheduler, {})
        , link(std::make_shared<runtime::ManualTimerSource>())
        , chats(
              link, analytics,
              chat::ChatModel::Dependencies{&clock, std::make_shared<runtime::ManualTimerSource>()})
        , runs(link, analytics)
        , feed(link, analytics)
        , model(chats, feed, runs, analytics,
                HomeModel::Dependencies{std::make_shared<runtime::ManualTimerSource>(), &clock,
                                        [](std::function<void()>) {}})
        , dismissals(defaults) {
        application();
        defaults.remove(home::HomeLogDismissals::key);
        defaults.remove(overlays::AmbientDockModel::ageLimitKey);
        clock.set(std::chrono::sys_days(std::chrono::year(2026) / std::chrono::January / 6));
        contracts::ChatSnapshot snapshot;
        for (int i = 0; i < chatCount; ++i) {
            auto s = summaryOf(i);
            const auto phase = i % 1300 == 0 ? contracts::ThreadPhase::needsInput
                               : i % 11 == 0 ? contracts::ThreadPhase::thinking
                                             : contracts::ThreadPhase::idle;
            snapshot.threads[s.id] = threadOf(i, phase);
            snapshot.chats.push_back(std::move(s));
        }
        apply(contracts::ChatUpdate{{}, std::nullopt, snapshot});
        overlays::AmbientDockModel::Dependencies deps;
        deps.dismissals = &dismissals;
        deps.defaults = &defaults;
        deps.timers = timers;
        deps.clock = &clock;
        dock = std::make_unique<overlays::AmbientDockModel>(model, nullptr, deps);
    }
    void apply(const contracts::ChatUpdate& update) {
        chats.apply(
            *decoder
                 .decode(event("chat.updated", "update", runtime::JSONValue::encode(update).text()))
                 .event);
    }

    identity::test::FakeAnalyticsClient client;
    identity::UserDefaults defaults{QDir::tempPath() + QStringLiteral("/torvane-dock-bench.ini")};
    identity::test::ManualClock clock;
    identity::test::ManualScheduler scheduler;
    identity::NativeAnalytics analytics;
    runtime::RuntimeClient link;
    chat::ChatModel chats;
    runs::ExecutionsModel runs;
    suggestions::SuggestionsModel feed;
    HomeModel model;
    runtime::MessageDecoder decoder;
    home::HomeLogDismissals dismissals;
    std::shared_ptr<runtime::ManualTimerSource> timers =
        std::make_shared<runtime::ManualTimerSource>();
    std::unique_ptr<overlays::AmbientDockModel> dock;
};

Home& home() {
    static auto* h = new Home();
    return *h;
}

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

void BM_RefreshItemsBesideThePillStatesAlone(benchmark::State& state) {
    auto& h = home();
    auto& dock = *h.dock;
    const auto& items = h.model.items();
    Seconds work{}, bare{};
    std::int64_t passes = 0;
    std::size_t visible = 0;
    const auto ours = [&] {
        const auto t0 = Clock::now();
        dock.refreshItems();
        work += Clock::now() - t0;
    };
    const auto floor = [&] {
        const auto t0 = Clock::now();
        const auto& map = h.dismissals.versions();
        for (const auto& item : items) {
            const auto found = map.find(item.id);
            const auto s = overlays::PillState::of(
                item, h.model,
                found == map.end() ? std::nullopt : std::optional<std::string>(found->second),
                dock.ageCutoff());
            visible += s.visibility() == overlays::PillState::Visibility::visible;
        }
        bare += Clock::now() - t0;
    };
    for (auto _ : state) {
        if (passes % 2 == 0) {
            ours();
            floor();
        } else {
            floor();
            ours();
        }
        ++passes;
    }
    benchmark::DoNotOptimize(visible);
    state.counters["items"] = double(items.size());
    state.counters["rows"] = double(dock.items().size());
    state.counters["refresh_ms"] = work.count() * 1e3 / double(passes);
    state.counters["pill_states_ms"] = bare.count() * 1e3 / double(passes);
    state.counters["ratio"] = work.count() / bare.count();
    state.counters["goal"] = refreshGoal;
}
BENCHMARK(BM_RefreshItemsBesideThePillStatesAlone)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// 100 updates: every fourth changes a listed chat's thread (a visible change), the others
// change an aged chat's title or the running chats' progress (nothing the rail shows).
void BM_HundredChatUpdates(benchmark::State& state) {
    auto& h = home();
    auto& dock = *h.dock;
    std::int64_t turns = 0;
    std::int64_t visibleChanges = 0;
    std::int64_t progressUpdates = 0;
    std::int64_t refreshes = 0, assignments = 0, rowsRebuilt = 0, runningRefreshes = 0;
    for (auto _ : state) {
        const auto before = dock.counts();
        for (int u = 0; u < updateCount; ++u) {
            contracts::ChatPatch patch;
            if (u % 4 == 0) {
                // A listed waiting chat starts or stops running.
                const int i = 1300 * (1 + (u / 4) % 3);
                patch.threads["chat-" + std::to_string(i)] =
                    threadOf(i, (u / 4) % 2 == 0 ? contracts::ThreadPhase::executing
                                                 : contracts::ThreadPhase::needsInput);
                ++visibleChanges;
            } else if (u % 4 == 1) {
                contracts::ChatStatus status;
                status.progress["chat-" + std::to_string(11 * (1 + u % 5))] =
                    "Step " + std::to_string(u);
                patch.status = status;
                ++progressUpdates;
            } else {
                auto s = summaryOf(7 + u);
                s.title = "Renamed " + std::to_string(u);
                patch.chats.push_back(std::move(s));
            }
            h.apply(contracts::ChatUpdate{{}, patch, std::nullopt});
            QCoreApplication::processEvents();
            ++turns;
        }
        const auto after = dock.counts();
        refreshes += after.refreshes - before.refreshes;
        assignments += after.assignments - before.assignments;
        rowsRebuilt += after.rowsRebuilt - before.rowsRebuilt;
        runningRefreshes += after.runningRefreshes - before.runningRefreshes;
    }
    const double n = double(turns);
    state.counters["refreshes_per_turn"] = double(refreshes) / n;
    state.counters["refreshes_goal"] = 1;
    state.counters["assignments"] = double(assignments);
    state.counters["assignments_goal"] = double(visibleChanges);
    state.counters["rows_per_progress_refresh"] =
        runningRefreshes ? double(rowsRebuilt) / double(runningRefreshes) : 0.0;
    state.counters["rows_goal"] = double(overlays::AmbientDockModel::maxRows);
    state.counters["progress_updates"] = double(progressUpdates);
}
BENCHMARK(BM_HundredChatUpdates)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
