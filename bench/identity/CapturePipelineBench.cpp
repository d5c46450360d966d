// Captures per second through the whole analytics pipeline: sanitising, consent, version and
// flag properties, folding or repeat counting, the client's event building, the outgoing hook,
// batching and the JSON body of each upload. Sending is stubbed where the bytes would go to
// the socket.
#include "Torvane/identity/NativeAnalytics.h"
#include "Torvane/identity/PostHogClient.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace torvane::identity;

namespace {

class SocketStub final : public HttpTransport {
public:
    void post(const std::string&, std::string body, const Headers&, Done done) override {
        bytes += body.size();
        ++posts;
        done(200, "{}");
    }
    std::size_t bytes = 0;
    std::size_t posts = 0;
};

class IdleScheduler final : public Scheduler {
public:
    void every(std::chrono::seconds, std::function<void()>) override {}
    Scheduled after(std::chrono::milliseconds, std::function<void()>) override { return {}; }
};

struct Pipeline {
    Pipeline()
        : defaults(dir.filePath("defaults.ini"))
        , client(socket, defaults, Clock::system(), scheduler)
        , analytics(client, defaults, Clock::system(), scheduler, {}) {
        analytics.configure({{"POSTHOG_API_KEY", "phc_bench"}}, "device-1");
        analytics.setConsent(ResearchConsent{std::nullopt, true, "2026-01", true});
        analytics.running(
            std::string("1.8.0"), std::string("assigned"), std::string("b"),
            torvane::contracts::VersionFlags{torvane::contracts::JustInTimeShows::list}, 4);
    }
    QTemporaryDir dir;
    SocketStub socket;
    IdleScheduler scheduler;
    UserDefaults defaults;
    PostHogClient client;
    NativeAnalytics analytics;
};

void report(benchmark::State& state, const Pipeline& p) {
    state.SetItemsProcessed(state.iterations());
    state.counters["uploadBytesPerCapture"] = benchmark::Counter(
        static_cast<double>(p.socket.bytes) / static_cast<double>(state.iterations()));
}

// An event that is sent: it goes all the way to an upload body.
void BM_CaptureSent(benchmark::State& state) {
    Pipeline p;
    const Properties props{{"controlId", "home.open"},
                           {"surface", "home"},
                           {"chatId", "c-1"},
                           {"durationMs", 182.5},
                           {"status", "completed"},
                           {"interactionId", "i-1"},
                           {"email", "dropped@example.com"},
                           {"notPermitted", 1}};
    for (auto _ : state) {
        p.analytics.capture("ui_action_completed", props);
    }
    report(state, p);
}
BENCHMARK(BM_CaptureSent);

// A successful completion without a chat: folded into the day's summary.
void BM_CaptureFolded(benchmark::State& state) {
    Pipeline p;
    const Properties props{{"controlId", "home.open"},
                           {"surface", "home"},
                           {"durationMs", 182.5},
                           {"status", "completed"},
                           {"interactionId", "i-1"}};
    for (auto _ : state) {
        p.analytics.capture("ui_action_completed", props);
    }
    report(state, p);
}
BENCHMARK(BM_CaptureFolded);

// The same failure again and again: counted and held back after the first twenty.
void BM_CaptureRepeatedFailure(benchmark::State& state) {
    Pipeline p;
    const Properties props{{"method", "chats.list"},
                           {"errorType", "requestTimedOut"},
                           {"durationMs", 5000},
                           {"interactionId", "i-1"}};
    for (auto _ : state) {
        p.analytics.capture("runtime_call_failed", props);
    }
    report(state, p);
}
BENCHMARK(BM_CaptureRepeatedFailure);

// Only the sanitising step, for comparison.
void BM_Sanitize(benchmark::State& state) {
    const Properties props{{"controlId", "home.open"},
                           {"surface", "home"},
                           {"chatId", "c-1"},
                           {"durationMs", 182.5},
                           {"status", "completed"},
                           {"interactionId", "i-1"},
                           {"email", "dropped@example.com"},
                           {"notPermitted", 1}};
    for (auto _ : state) {
        benchmark::DoNotOptimize(NativeAnalytics::sanitized(props, "ui_action_completed", false));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Sanitize);

} // namespace

BENCHMARK_MAIN();
