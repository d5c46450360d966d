// The Home log of 20,000 chats over a year: opening it (every row's record worked out and handed
// to an empty list), jumping to a day from the picker, and 100 "chat.updated" in a row, each
// changing one chat. For every update the rows told to measure themselves again are counted
// (goal: the one changed row), and the list model's work of applying the new list is timed beside
// a bare diff of the same row ids (goal: within 5 times the bare diff).

#include "Torvane/home/log/HomeLog.h"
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
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

using namespace torvane;
using namespace torvane::home;
using contracts::ChatSummary;

namespace {

constexpr int chatCount = 20000;
// 26 minutes apart: the chats spread over 361 days.
constexpr int minutesApart = 26;
constexpr double goal = 5.0;
// Limits of the log's own steps, in milliseconds.
constexpr double openLimitMs = 1500;
constexpr double jumpLimitMs = 1;
// Rounds of a hundred updates.
constexpr int rounds_ = 3;

QCoreApplication& application() {
    return bench::coreApplication("home-log-bench");
}

std::string at(int minute) {
    const auto t = std::chrono::sys_seconds(
                       std::chrono::sys_days(std::chrono::year(2026) / std::chrono::January / 1)) +
                   std::chrono::minutes(minute);
    return isoText(Instant(t));
}

ChatSummary summaryOf(int i, const std::string& title) {
    ChatSummary s;
    s.id = "chat-" + std::to_string(i);
    s.createdAt = at(i * minutesApart);
    s.updatedAt = s.createdAt;
    s.title = title;
    s.shortLabel = title;
    contracts::ChatMessage first;
    first.id = "m" + std::to_string(i);
    first.role = contracts::ChatRole::user;
    first.text = "Please look into the matter of item " + std::to_string(i) + " for me.";
    first.createdAt = s.createdAt;
    s.firstMessage = first;
    s.isUnread = i % 3 == 0;
    return s;
}

std::string chatEvent(const contracts::ChatUpdate& update) {
    return R"({"kind":"event","event":{"type":"chat.updated","update":)" +
           runtime::JSONValue::encode(update).text() + "}}";
}

struct Log {
    Log()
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
        contracts::ChatSnapshot snapshot;
        for (int i = 0; i < chatCount; ++i) {
            snapshot.chats.push_back(summaryOf(i, "Topic " + std::to_string(i)));
        }
        chats.apply(*decoder.decode(chatEvent({{}, std::nullopt, snapshot})).event);
    }

    // A log on the model, as of the end of the year.
    std::unique_ptr<HomeLog> open() {
        auto log = std::make_unique<HomeLog>();
        log->now = [] { return homeDate(at(chatCount * minutesApart + 60)); };
        log->setModel(&model);
        return log;
    }

    identity::test::FakeAnalyticsClient client;
    identity::UserDefaults defaults{QDir::tempPath() +
                                    QStringLiteral("/torvane-home-log-bench.ini")};
    identity::test::ManualClock clock;
    identity::test::ManualScheduler scheduler;
    identity::NativeAnalytics analytics;
    runtime::RuntimeClient link;
    chat::ChatModel chats;
    runs::ExecutionsModel runs;
    suggestions::SuggestionsModel feed;
    HomeModel model;
    runtime::MessageDecoder decoder;
};

Log& fixture() {
    static auto* l = new Log();
    return *l;
}

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

double ms(Seconds s, std::int64_t n) {
    return s.count() * 1e3 / double(n);
}

// The bare diff: which ids went, which came, which stayed in place.
std::size_t bareDiff(const std::vector<std::string>& before,
                     const std::vector<std::string>& after) {
    std::unordered_set<std::string_view> next(after.begin(), after.end());
    std::unordered_set<std::string_view> previous(before.begin(), before.end());
    std::size_t differences = 0;
    for (const auto& id : before) {
        differences += !next.contains(id);
    }
    for (std::size_t i = 0; i < after.size(); ++i) {
        differences += !previous.contains(after[i]) || i >= before.size() || before[i] != after[i];
    }
    return differences;
}

void BM_OpenTheLog(benchmark::State& state) {
    auto& l = fixture();
    Seconds work{};
    std::int64_t n = 0;
    int entries = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        auto log = l.open();
        entries = log->entries()->count();
        work += Clock::now() - t0;
        ++n;
    }
    state.counters["entries"] = entries;
    state.counters["open_ms"] = ms(work, n);
    state.counters["open_limit_ms"] = openLimitMs;
}
BENCHMARK(BM_OpenTheLog)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_JumpToADay(benchmark::State& state) {
    auto& l = fixture();
    auto log = l.open();
    int scrolls = 0;
    QObject::connect(log.get(), &HomeLog::scrollRequested, [&] { ++scrolls; });
    Seconds work{};
    std::int64_t n = 0;
    for (auto _ : state) {
        const auto day = QDate(2026, 1, 1).addDays(n % 365);
        const auto t0 = Clock::now();
        log->pickDay(day);
        work += Clock::now() - t0;
        ++n;
    }
    state.counters["days"] = double(log->days().size());
    state.counters["scrolled"] = double(scrolls) / double(n);
    state.counters["jump_ms"] = ms(work, n);
    state.counters["jump_limit_ms"] = jumpLimitMs;
}
BENCHMARK(BM_JumpToADay)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_HundredChatUpdates(benchmark::State& state) {
    auto& l = fixture();
    auto log = l.open();
    // Each round renames the same hundred chats again, so every update is a change.
    std::vector<std::vector<runtime::RuntimeEvent>> rounds(rounds_);
    for (int r = 0; r < rounds_; ++r) {
        for (int k = 0; k < 100; ++k) {
            contracts::ChatPatch patch;
            patch.chats.push_back(summaryOf(k * 197 % chatCount, "Renamed " + std::to_string(r) +
                                                                     "." + std::to_string(k)));
            rounds[std::size_t(r)].push_back(
                *l.decoder.decode(chatEvent({{}, patch, std::nullopt})).event);
        }
    }
    Seconds applying{}, bare{}, building{};
    std::int64_t updates = 0;
    std::int64_t measured = 0;
    std::size_t round = 0;
    for (auto _ : state) {
        for (const auto& event : rounds[round++ % rounds.size()]) {
            l.chats.apply(event);
            const auto t0 = Clock::now();
            auto next = log->drawn();
            const auto t1 = Clock::now();
            std::vector<std::string> before, after;
            before.reserve(log->entries()->entries().size());
            for (const auto& d : log->entries()->entries()) {
                before.push_back(d.entry.id());
            }
            after.reserve(next.size());
            for (const auto& d : next) {
                after.push_back(d.entry.id());
            }
            const auto t2 = Clock::now();
            benchmark::DoNotOptimize(bareDiff(before, after));
            const auto t3 = Clock::now();
            log->entries()->setEntries(std::move(next));
            const auto t4 = Clock::now();
            measured += log->entries()->lastChanges().measured();
            building += t1 - t0;
            bare += t3 - t2;
            applying += t4 - t3;
            ++updates;
        }
    }
    state.counters["measured_per_update"] = double(measured) / double(updates);
    state.counters["measured_goal"] = 1;
    state.counters["build_ms"] = ms(building, updates);
    state.counters["apply_us"] = applying.count() * 1e6 / double(updates);
    state.counters["bare_diff_us"] = bare.count() * 1e6 / double(updates);
    state.counters["ratio"] = applying.count() / bare.count();
    state.counters["goal"] = goal;
}
BENCHMARK(BM_HundredChatUpdates)->Unit(benchmark::kMillisecond)->Iterations(rounds_);

} // namespace

BENCHMARK_MAIN();
