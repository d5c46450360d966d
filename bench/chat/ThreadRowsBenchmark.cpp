// The rows of a long thread (2,000 messages and 400 runs of the agent) built from their records,
// beside a bare copy of the same records, whose time the build should stay within 10 times of;
// and the thread's list after one more message, with the rows the update touches.

#include "Torvane/chat/ChatThreadModel.h"
#include "Torvane/chat/ChatThreadRows.h"
#include "bench/BenchApplication.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <chrono>
#include <string>
#include <vector>

using namespace torvane;
using namespace torvane::chat;

namespace {

constexpr int messageCount = 2000;
constexpr int runCount = 400;
using Clock = std::chrono::steady_clock;

QCoreApplication& application() {
    return bench::coreApplication("thread-rows-bench");
}

// Seconds after the thread's start, 90 s between messages: replies group with each other.
std::string at(int second) {
    return ChatThreadRows::isoTime(1'772'352'000.0 + second);
}

ChatDisplayRow displayRow(int i) {
    contracts::ChatMessage m;
    const bool user = i % 2 == 0;
    m.id = (user ? "3F2504E0-4F89-11D3-9A0C-0305E82C" : "reply-") + std::to_string(100000 + i);
    m.role = user ? contracts::ChatRole::user : contracts::ChatRole::assistant;
    m.createdAt = at(i * 90);
    m.capturedLocalTime = m.createdAt;
    m.text = "A message of ordinary length, a sentence or two about the task at hand, number " +
             std::to_string(i) + ".";
    if (!user) {
        m.turnId = "turn-" + std::to_string(i / 2);
    }
    ChatDisplayRow d;
    d.id = user ? m.id : "big:response:" + std::to_string(i / 2);
    d.createdAt = m.createdAt;
    d.message = std::make_shared<const contracts::ChatMessage>(std::move(m));
    return d;
}

ChatThreadSources::Revision runRevision(int i) {
    contracts::RevisionEntry e;
    e.kind = contracts::FluffyKind::execution;
    e.executionId = "run-" + std::to_string(i);
    e.createdAt = at(i * 450 + 30);
    e.title = "Run " + std::to_string(i);
    ChatRowRun run;
    run.id = *e.executionId;
    run.text = "Finished the step";
    run.createdAt = e.createdAt;
    // Every tenth run resumed after a later user message.
    if (i % 10 == 0) {
        run.resumedAfter.insert("3f2504e0-4f89-11d3-9a0c-0305e82c" +
                                std::to_string(100000 + (i * 5 + 10) / 2 * 2));
    }
    return {e, run};
}

ChatThreadSources sources(int messages) {
    ChatThreadSources s;
    s.itemID = "item";
    s.chatID = "big";
    for (int i = 0; i < messages; ++i) {
        s.display.push_back(displayRow(i));
    }
    for (int i = 0; i < runCount; ++i) {
        s.revisions.push_back(runRevision(i));
    }
    return s;
}

void BM_ThreadRowsBesideCopy(benchmark::State& state) {
    const auto s = sources(messageCount);
    std::chrono::duration<double> building{}, copying{};
    std::size_t rows = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        auto built = ChatThreadRows::rows(s);
        benchmark::DoNotOptimize(built);
        const auto t1 = Clock::now();
        auto display = s.display;
        auto revisions = s.revisions;
        benchmark::DoNotOptimize(display);
        benchmark::DoNotOptimize(revisions);
        const auto t2 = Clock::now();
        building += t1 - t0;
        copying += t2 - t1;
        rows = built.size();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["build_us"] = building.count() * 1e6 / n;
    state.counters["copy_us"] = copying.count() * 1e6 / n;
    state.counters["ratio"] = building.count() / copying.count();
    state.counters["goal"] = 10;
}
BENCHMARK(BM_ThreadRowsBesideCopy)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// One more message comes and goes again: the list is brought up to date from a fresh build, and
// only the rows that differ are touched.
void BM_ThreadListAfterOneNewMessage(benchmark::State& state) {
    application();
    const auto longer = sources(messageCount + 1);
    const auto shorter = sources(messageCount);
    ChatThreadModel list;
    list.show(ChatThreadRows::rows(shorter));
    std::chrono::duration<double> updating{};
    std::size_t touched = 0;
    std::int64_t updates = 0;
    for (auto _ : state) {
        for (const auto* s : {&longer, &shorter}) {
            const auto t0 = Clock::now();
            list.show(ChatThreadRows::rows(*s));
            updating += Clock::now() - t0;
            touched += list.lastTouched();
            ++updates;
        }
    }
    const double n = static_cast<double>(updates);
    state.counters["rows"] = static_cast<double>(list.rowCount());
    state.counters["rows_touched_per_update"] = static_cast<double>(touched) / n;
    state.counters["update_us"] = updating.count() * 1e6 / n;
}
BENCHMARK(BM_ThreadListAfterOneNewMessage)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
