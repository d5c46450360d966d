// The overlays' two hot paths, each beside its floor in the same run:
//   - the dock's record and pill state of every item of a Home of 20,000 chats (threads waiting,
//     running and idle, runs, suggestions, replies), beside a bare pass that looks up the same
//     thread, run and suggestion of each item (goal: within 3 times the bare pass);
//   - 10,000 pointer motions reported by a listener thread in bursts of 100, each burst followed
//     by one turn of the GUI thread's event loop: the notices the GUI thread gets are counted
//     (goal: at most one a turn) and the hand-off is timed beside a bare one that keeps the latest
//     motion under a lock and posts one queued call a burst (goal: within 2 times the bare one).

#include "Torvane/home/data/HomeModel.h"
#include "Torvane/overlays/dock/DockItems.h"
#include "Torvane/overlays/dock/PillState.h"
#include "Torvane/runtime/JSONValue.h"
#include "Torvane/runtime/RuntimeClient.h"
#include "Torvane/runtime/RuntimeProtocol.h"
#include "Torvane/runtime/TimerSource.h"
#include "bench/BenchApplication.h"
#include "platform/input/PointerMotionSource.h"
#include "tests/Torvane/identity/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QMetaObject>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace torvane;
using namespace torvane::home;

namespace {

constexpr int chatCount = 20000;
constexpr double itemsGoal = 3.0;
constexpr int motionCount = 10000;
constexpr int burstSize = 100;
constexpr double motionGoal = 2.0;

QCoreApplication& application() {
    return bench::coreApplication("overlays-bench");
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

// A Home of 20,000 chats: every fifth a suggestion of the feed, every seventh with a finished
// run, every eleventh running and every thirteenth waiting for an answer; most have a last
// message of the agent.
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
        contracts::ChatSnapshot snapshot;
        contracts::ExecutionsSnapshot executions;
        contracts::SuggestionsSnapshot suggestions;
        for (int i = 0; i < chatCount; ++i) {
            contracts::ChatSummary s;
            s.id = "chat-" + std::to_string(i);
            s.createdAt = at(i * 26);
            s.updatedAt = at(i * 26 + 5);
            s.title = "Topic " + std::to_string(i);
            s.shortLabel = s.title;
            if (i % 4 != 0) {
                contracts::ChatMessage last;
                last.id = "m" + std::to_string(i);
                last.role = i % 4 == 1 ? contracts::ChatRole::user : contracts::ChatRole::assistant;
                last.text = "Here is what I found about item " + std::to_string(i) + ".";
                last.createdAt = at(i * 26 + 4);
                s.lastMessage = last;
            }
            snapshot.chats.push_back(s);
            contracts::ThreadState t;
            t.kind = i % 5 == 0 ? contracts::ThreadKind::suggestion : contracts::ThreadKind::chat;
            t.phase = i % 11 == 0   ? contracts::ThreadPhase::thinking
                      : i % 13 == 0 ? contracts::ThreadPhase::needsInput
                                    : contracts::ThreadPhase::idle;
            t.controls = contracts::ThreadControls::reply;
            if (t.phase == contracts::ThreadPhase::needsInput) {
                t.inputRequest = contracts::ExecutionInputRequest{};
                t.inputRequest->id = "q" + std::to_string(i);
                t.inputRequest->question = "Which one?";
            }
            snapshot.threads[s.id] = t;
            if (i % 7 == 0) {
                contracts::Execution e;
                e.id = "run-" + std::to_string(i);
                e.chatId = s.id;
                e.createdAt = at(i * 26 + 1);
                e.completedAt = at(i * 26 + 2);
                e.status = contracts::ExecutionStatus::succeeded;
                e.shortLabel = "Run";
                e.suggestionTitle = "A run";
                e.updatedAt = at(i * 26 + 2);
                executions.executions.push_back(e);
            }
            if (i % 5 == 0) {
                contracts::Suggestion g;
                g.id = s.id;
                g.createdAt = s.createdAt;
                g.updatedAt = s.updatedAt;
                g.title = "Do the thing";
                g.message = "Shall I do the thing?";
                g.shortLabel = "Thing";
                g.state.canRun = true;
                g.state.close = contracts::SuggestionClose::reject;
                g.state.phase = contracts::SuggestionPhase::shown;
                suggestions.suggestions.push_back(g);
            }
        }
        const auto update = contracts::ChatUpdate{{}, std::nullopt, snapshot};
        chats.apply(
            *decoder
                 .decode(event("chat.updated", "update", runtime::JSONValue::encode(update).text()))
                 .event);
        runs.apply(*decoder
                        .decode(event("executions.updated", "snapshot",
                                      runtime::JSONValue::encode(executions).text()))
                        .event);
        feed.apply(*decoder
                        .decode(event("suggestions.updated", "snapshot",
                                      runtime::JSONValue::encode(suggestions).text()))
                        .event);
    }

    identity::test::FakeAnalyticsClient client;
    identity::UserDefaults defaults{QDir::tempPath() +
                                    QStringLiteral("/torvane-overlays-bench.ini")};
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

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

void BM_PillStateAndDockItemOfEveryItem(benchmark::State& state) {
    static auto* home = new Home();
    const auto& items = home->model.items();
    Seconds work{}, bare{};
    std::int64_t passes = 0;
    std::size_t unread = 0;
    const auto ours = [&] {
        const auto t0 = Clock::now();
        for (const auto& item : items) {
            const auto entry = overlays::dockEntry(home->model, item);
            unread += entry.item.isUnread + entry.state.isRunning;
            benchmark::DoNotOptimize(entry.item.message.data());
        }
        work += Clock::now() - t0;
    };
    const auto floor = [&] {
        const auto t0 = Clock::now();
        for (const auto& item : items) {
            const auto thread = home->chats.thread(*item.chatID);
            const auto run = home->runs.firstExecution(item.chatID);
            const auto* suggestion = home->feed.suggestion(item.id);
            benchmark::DoNotOptimize(thread);
            benchmark::DoNotOptimize(run);
            benchmark::DoNotOptimize(suggestion);
        }
        bare += Clock::now() - t0;
    };
    for (auto _ : state) {
        // Each goes first every other pass, so neither finds the other's reads in the caches.
        if (passes % 2 == 0) {
            ours();
            floor();
        } else {
            floor();
            ours();
        }
        ++passes;
    }
    benchmark::DoNotOptimize(unread);
    state.counters["items"] = double(items.size());
    state.counters["pass_ms"] = work.count() * 1e3 / double(passes);
    state.counters["bare_ms"] = bare.count() * 1e3 / double(passes);
    state.counters["ratio"] = work.count() / bare.count();
    state.counters["goal"] = itemsGoal;
}
BENCHMARK(BM_PillStateAndDockItemOfEveryItem)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A listener thread that reports one burst of motions each time it is asked.
class Listener {
public:
    explicit Listener(std::function<void(int)> report)
        : report_(std::move(report))
        , thread_([this] { run(); }) {}
    ~Listener() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    // Reports one burst and waits until it is reported.
    void burst(int first) {
        std::unique_lock lock(mutex_);
        next_ = first;
        asked_ = true;
        wake_.notify_all();
        done_.wait(lock, [this] { return !asked_; });
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return asked_ || stopping_; });
            if (stopping_) {
                return;
            }
            for (int i = 0; i < burstSize; ++i) {
                report_(next_ + i);
            }
            asked_ = false;
            done_.notify_all();
        }
    }

    std::function<void(int)> report_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    int next_ = 0;
    bool asked_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

void BM_PointerMotionsInBursts(benchmark::State& state) {
    application();
    platform::input::SimulatedPointerMotionSource source;
    std::int64_t delivered = 0;
    const auto id = source.subscribe(
        [&](const platform::input::PointerMotion& m) { delivered += m.device > 0; });
    Listener ours([&source](int i) { source.post({std::uint32_t(i + 1), i % 2 == 0}); });

    // The bare hand-off: the latest motion under a lock and one queued call a burst.
    QObject receiver;
    std::mutex latestLock;
    platform::input::PointerMotion latest;
    std::int64_t bareDelivered = 0;
    Listener bare([&](int i) {
        {
            std::lock_guard lock(latestLock);
            latest = {std::uint32_t(i + 1), i % 2 == 0};
        }
        if (i % burstSize == burstSize - 1) {
            QMetaObject::invokeMethod(
                &receiver,
                [&] {
                    std::lock_guard lock(latestLock);
                    bareDelivered += latest.device > 0;
                },
                Qt::QueuedConnection);
        }
    });

    Seconds work{}, floor{};
    std::int64_t turns = 0;
    const auto notices0 = source.notices();
    for (auto _ : state) {
        for (int b = 0; b < motionCount / burstSize; ++b) {
            const auto t0 = Clock::now();
            ours.burst(b * burstSize);
            QCoreApplication::processEvents();
            const auto t1 = Clock::now();
            bare.burst(b * burstSize);
            QCoreApplication::processEvents();
            const auto t2 = Clock::now();
            work += t1 - t0;
            floor += t2 - t1;
            ++turns;
        }
    }
    source.unsubscribe(*id);
    state.counters["motions"] = double(motionCount);
    state.counters["notices_per_turn"] = double(source.notices() - notices0) / double(turns);
    state.counters["notices_goal"] = 1;
    state.counters["handoff_us"] = work.count() * 1e6 / double(turns);
    state.counters["bare_us"] = floor.count() * 1e6 / double(turns);
    state.counters["ratio"] = work.count() / floor.count();
    state.counters["goal"] = motionGoal;
    benchmark::DoNotOptimize(delivered + bareDelivered);
}
BENCHMARK(BM_PointerMotionsInBursts)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
