// The session against the stand-in host: start-up from start() to the signed-out phase, and the
// routing of a burst of "chat.updated" events, each beside the bare link doing the same work
// (the limit the session's own cost sits on). Peak resident memory of this process is reported
// beside the app's budget.

#include "Torvane/runtime/RuntimeCalls.h"
#include "bench/ResidentMemory.h"
#include "bench/TaskWait.h"
#include "tests/Torvane/session/AppSessionProbe.h"
#include "tests/Torvane/session/SessionHarness.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <chrono>
#include <csignal>
#include <fstream>
#include <sys/resource.h>

using namespace torvane::session;
using namespace torvane::session::testing;
using torvane::runtime::JSONValue;

namespace {

constexpr std::int64_t burst = 10'000;
constexpr double startLimitMs = 300;
constexpr double memoryLimitMB = 150;

using Clock = std::chrono::steady_clock;

using torvane::bench::runUntil;

template <class T>
T wait(QCoro::Task<T> task) {
    return torvane::bench::finish(std::move(task));
}

// Runs the event loop until the session has started to the signed-out phase; throws when it
// failed instead.
void untilSignedOut(AppSession& session) {
    runUntil(
        [&] {
            if (session.phase() == AppPhase::failed) {
                throw std::runtime_error("the session failed to start: " +
                                         session.startupError().value_or(""));
            }
            return session.phase() == AppPhase::signedOut;
        },
        "the signed-out phase");
}

double peakResidentMB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

std::string chatUpdatedEvent() {
    std::ifstream in(std::string(TORVANE_SOURCE_DIR) +
                     "/tests/Torvane/runtime/fixtures/event-lines.jsonl");
    std::string line;
    for (int i = 0; i <= 11; ++i) {
        std::getline(in, line);
    }
    return boost::json::serialize(boost::json::parse(line).at("event"));
}

void BM_SessionStartToSignedOut(benchmark::State& state) try {
    double hostMB = 0;
    for (auto _ : state) {
        SessionHarness harness(TORVANE_SOURCE_DIR);
        AppSession session(harness.dependencies());
        const auto t0 = Clock::now();
        auto started = session.start();
        untilSignedOut(session);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
        wait(std::move(started));
        AppSessionProbe probe(session);
        hostMB = torvane::bench::residentMB(*probe.runtime().processIdentifier());
        wait(session.shutdown());
    }
    state.counters["limit_ms"] = startLimitMs;
    state.counters["peak_rss_mb"] = peakResidentMB();
    state.counters["rss_limit_mb"] = memoryLimitMB;
    state.counters["host_rss_mb"] = hostMB;
} catch (const std::exception& e) {
    state.SkipWithError(e.what());
}
BENCHMARK(BM_SessionStartToSignedOut)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

// The floor: the bare link launching the same host and configuring it.
void BM_LinkLaunchAndConfigure(benchmark::State& state) try {
    SessionHarness harness(TORVANE_SOURCE_DIR);
    const auto configuration = harness.dependencies().loadConfiguration();
    for (auto _ : state) {
        torvane::runtime::RuntimeClient client;
        const auto t0 = Clock::now();
        client.start(torvane::runtime::RuntimeHostLocator::resolve(
            configuration.subprocessEnvironment, harness.dependencies().hostLocations));
        wait(torvane::runtime::RuntimeCalls::appConfigure(client, configuration.runtime));
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
        wait(client.stop());
    }
} catch (const std::exception& e) {
    state.SkipWithError(e.what());
}
BENCHMARK(BM_LinkLaunchAndConfigure)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

// 10,000 "chat.updated" events from the host's output through the session's loop and routing.
void BM_SessionRoutesChatUpdated(benchmark::State& state) try {
    SessionHarness harness(TORVANE_SOURCE_DIR);
    AppSession session(harness.dependencies());
    wait(session.start());
    AppSessionProbe probe(session);
    const auto params =
        JSONValue::object({{"count", burst}, {"event", JSONValue::parse(chatUpdatedEvent())}});
    std::int64_t sentinel = 0;
    for (auto _ : state) {
        ++sentinel;
        const auto mark = JSONValue::object(
            {{"actions",
              JSONValue::array(
                  {JSONValue::object(
                       {{"event", JSONValue::object({{"type", "firstSuggestion.checkpoint"},
                                                     {"checkpoint", sentinel}})}}),
                   JSONValue::object({{"respond", JSONValue::object({})}})})}});
        wait(probe.runtime().call("bench.events", params));
        wait(probe.runtime().call("test.run", mark));
        // Events are applied in order: the mark after the burst says the burst is through.
        runUntil([&] { return session.firstSuggestionCheckpoint() == sentinel; },
                 "the routing of the burst");
    }
    state.counters["events_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * burst), benchmark::Counter::kIsRate);
    state.counters["peak_rss_mb"] = peakResidentMB();
    wait(session.shutdown());
} catch (const std::exception& e) {
    state.SkipWithError(e.what());
}
BENCHMARK(BM_SessionRoutesChatUpdated)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The floor: the same burst read from the bare link's stream, decoded and dropped.
void BM_LinkReadsChatUpdated(benchmark::State& state) try {
    SessionHarness harness(TORVANE_SOURCE_DIR);
    const auto configuration = harness.dependencies().loadConfiguration();
    torvane::runtime::RuntimeClient client;
    client.start(torvane::runtime::RuntimeHostLocator::resolve(
        configuration.subprocessEnvironment, harness.dependencies().hostLocations));
    const auto params =
        JSONValue::object({{"count", burst}, {"event", JSONValue::parse(chatUpdatedEvent())}});
    for (auto _ : state) {
        wait(client.call("bench.events", params));
        std::int64_t seen = 0;
        runUntil(
            [&] {
                for (; client.events().tryNext(); ++seen) {
                }
                return seen >= burst;
            },
            "the burst's events");
    }
    state.counters["events_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * burst), benchmark::Counter::kIsRate);
    wait(client.stop());
} catch (const std::exception& e) {
    state.SkipWithError(e.what());
}
BENCHMARK(BM_LinkReadsChatUpdated)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::signal(SIGPIPE, SIG_IGN);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
