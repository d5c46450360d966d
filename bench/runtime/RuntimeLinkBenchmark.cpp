// The runtime link against the stand-in host over real pipes, and the same bytes through a bare
// pipe echo (`cat`), which is the limit.

#include "Torvane/runtime/MainThreadHandoff.h"
#include "Torvane/runtime/NetworkMonitor.h"
#include "Torvane/runtime/RuntimeClient.h"
#include "Torvane/runtime/RuntimeProtocol.h"
#include "Torvane/runtime/SerialQueue.h"
#include "bench/TaskWait.h"

#include <QCoreApplication>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <boost/json/monotonic_resource.hpp>
#include <boost/json/parser.hpp>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace torvane::runtime;
using torvane::bench::finish;

namespace {

constexpr std::size_t largeLine = 10'000'000;

RuntimeLaunchConfiguration standIn() {
    RuntimeLaunchConfiguration c;
    c.executableURL = "/usr/bin/env";
    c.arguments = {"node",
                   std::string(TORVANE_SOURCE_DIR) + "/client/local-runtime/dist/host/main.js"};
    c.environment = {{"PATH", std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"}};
    return c;
}

// Takes the next event of the link, running the event loop until one comes; throws when the link
// ends first or none comes in time.
void nextEvent(RuntimeClient& client) {
    torvane::bench::runUntil(
        [&] {
            if (client.events().tryNext()) {
                return true;
            }
            if (!client.isRunning()) {
                throw std::runtime_error("the link ended before the event came");
            }
            return false;
        },
        "the next event");
}

double median(std::vector<double> v) {
    if (v.empty()) {
        return 0;
    }
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

// A child with both ends piped, spoken to with plain reads and writes.
struct BareChild {
    pid_t pid = 0;
    int in = -1;
    int out = -1;

    explicit BareChild(std::vector<std::string> argv) {
        int a[2], b[2];
        if (pipe2(a, O_CLOEXEC) != 0 || pipe2(b, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe");
        }
        fcntl(a[1], F_SETPIPE_SZ, 1 << 20);
        fcntl(b[0], F_SETPIPE_SZ, 1 << 20);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, a[0], 0);
        posix_spawn_file_actions_adddup2(&fa, b[1], 1);
        std::vector<char*> args;
        for (auto& s : argv) {
            args.push_back(s.data());
        }
        args.push_back(nullptr);
        if (posix_spawn(&pid, args[0], &fa, nullptr, args.data(), environ) != 0) {
            throw std::runtime_error("spawn");
        }
        posix_spawn_file_actions_destroy(&fa);
        close(a[0]);
        close(b[1]);
        in = a[1];
        out = b[0];
    }
    ~BareChild() {
        close(in);
        close(out);
        waitpid(pid, nullptr, 0);
    }
    void writeAll(const char* p, std::size_t n) const {
        while (n > 0) {
            auto w = write(in, p, n);
            if (w <= 0) {
                throw std::runtime_error("write");
            }
            p += w;
            n -= static_cast<std::size_t>(w);
        }
    }
    // Reads until `lines` line feeds have come; returns the bytes read.
    std::size_t readLines(int lines, std::vector<char>& buffer) const {
        std::size_t total = 0;
        while (lines > 0) {
            auto r = read(out, buffer.data(), buffer.size());
            if (r <= 0) {
                throw std::runtime_error("read");
            }
            total += static_cast<std::size_t>(r);
            lines -= static_cast<int>(std::count(buffer.data(), buffer.data() + r, '\n'));
        }
        return total;
    }
};

// A small call whose result is read into a record: the result is decoded off the GUI thread.
void BM_RuntimeRoundTrip(benchmark::State& state) try {
    RuntimeClient client;
    client.start(standIn());
    const NetworkStatus params{true, "eth0"};
    finish(client.call<NetworkStatus>("test.echo", params)); // warm up
    std::vector<double> micros;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        auto r = finish(client.call<NetworkStatus>("test.echo", params));
        micros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0)
                .count());
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["median_us"] = median(micros);
    finish(client.stop());
} catch (const std::exception& e) {
    state.SkipWithError(e.what());
}
BENCHMARK(BM_RuntimeRoundTrip)->UseRealTime()->MinTime(2.0);

// The same call taking its result as an untyped value (nothing to decode).
void BM_RuntimeRoundTripUntyped(benchmark::State& state) try {
    RuntimeClient client;
    client.start(standIn());
    const auto params = JSONValue::object({{"online", true}, {"network", "eth0"}});
    finish(client.call<JSONValue>("test.echo", params)); // warm up
    std::vector<double> micros;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        auto r = finish(client.call<JSONValue>("test.echo", params));
        micros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0)
                .count());
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["median_us"] = median(micros);
    finish(client.stop());
} catch (const std::exception& e) {
    state.SkipWithError(e.what());
}
BENCHMARK(BM_RuntimeRoundTripUntyped)->UseRealTime()->MinTime(2.0);

// One small request line written and its one-line answer read back, with plain reads and writes.
void bareRoundTrips(benchmark::State& state, BareChild& child) {
    const std::string line =
        R"({"kind":"request","id":"native-1","method":"test.echo","params":{"online":true,"network":"eth0"}})"
        "\n";
    std::vector<char> buffer(1 << 16);
    std::vector<double> micros;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        child.writeAll(line.data(), line.size());
        child.readLines(1, buffer);
        micros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0)
                .count());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["median_us"] = median(micros);
}

// The link's small call and the raw round trip through a second stand-in host, taken in turns
// (a batch of each per iteration), so that both meet the same load: the medians and their ratio
// (the raw round trip over the link's, at least 0.5 being the aim) come from one run. The link's
// calls are awaited in a coroutine on the running event loop, as the app awaits them.
//
// Beside them, in the same turns:
// - two hand-offs with no pipe at all: from the main thread to a serial queue and back to the main
//   thread's event loop. A call makes the second beyond the raw round trip (the reader's decoded
//   response resumes the caller there); the first only when the writer's queue is busy, since an
//   idle queue lets the caller write its line itself.
// - a burst of calls in flight at once on the link, against the same number of request lines
//   written at once to the raw host and their answers read: the throughput when the app has
//   several calls out, as it has at start-up.
void BM_RoundTripBesideHost(benchmark::State& state) try {
    constexpr int batch = 16;
    RuntimeClient client;
    client.start(standIn());
    BareChild host({"/usr/bin/env", "node",
                    std::string(TORVANE_SOURCE_DIR) + "/client/local-runtime/dist/host/main.js"});
    const NetworkStatus params{true, "eth0"};
    const std::string line =
        R"({"kind":"request","id":"native-1","method":"test.echo","params":{"online":true,"network":"eth0"}})"
        "\n";
    std::string burstLines;
    for (int i = 0; i < batch; ++i) {
        burstLines += line;
    }
    QObject homeObject;
    auto home = std::make_shared<MainThreadHandoff>(&homeObject);
    SerialQueue queue("bench.hops");
    const OffThread<void>::Submit submit = [&queue](std::function<void()> work) {
        queue.submit(std::move(work));
    };
    std::vector<char> buffer(1 << 16);
    std::vector<double> link;
    std::vector<double> raw;
    std::vector<double> hops;
    double linkBurst = 0;
    double rawBurst = 0;
    auto since = [](std::chrono::steady_clock::time_point t0) {
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0)
            .count();
    };
    auto linkBatch = [&]() -> QCoro::Task<void> {
        for (int i = 0; i < batch; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            auto called = client.call<NetworkStatus>("test.echo", params);
            auto r = co_await called;
            link.push_back(since(t0));
            benchmark::DoNotOptimize(r);
        }
    };
    auto rawBatch = [&] {
        for (int i = 0; i < batch; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            host.writeAll(line.data(), line.size());
            host.readLines(1, buffer);
            raw.push_back(since(t0));
        }
    };
    auto hopBatch = [&]() -> QCoro::Task<void> {
        for (int i = 0; i < batch; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            OffThread<void> hop(submit, home, [] {});
            co_await hop;
            hops.push_back(since(t0));
        }
    };
    auto linkBurstBatch = [&]() -> QCoro::Task<void> {
        const auto t0 = std::chrono::steady_clock::now();
        std::vector<QCoro::Task<NetworkStatus>> calls;
        calls.reserve(batch);
        for (int i = 0; i < batch; ++i) {
            calls.push_back(client.call<NetworkStatus>("test.echo", params));
        }
        for (auto& called : calls) {
            auto r = co_await called;
            benchmark::DoNotOptimize(r);
        }
        linkBurst += since(t0);
    };
    auto rawBurstBatch = [&] {
        const auto t0 = std::chrono::steady_clock::now();
        host.writeAll(burstLines.data(), burstLines.size());
        host.readLines(batch, buffer);
        rawBurst += since(t0);
    };
    // Warm up.
    finish(linkBatch());
    rawBatch();
    finish(hopBatch());
    link.clear();
    raw.clear();
    hops.clear();
    for (auto _ : state) {
        finish(linkBatch());
        rawBatch();
        finish(hopBatch());
        finish(linkBurstBatch());
        rawBurstBatch();
    }
    const double linkMedian = median(link);
    const double rawMedian = median(raw);
    double linkTotal = 0;
    double rawTotal = 0;
    for (std::size_t i = 0; i < link.size(); ++i) {
        linkTotal += link[i];
        rawTotal += raw[i];
    }
    state.SetItemsProcessed(state.iterations() * batch);
    state.counters["link_median_us"] = linkMedian;
    state.counters["raw_median_us"] = rawMedian;
    state.counters["hops_median_us"] = median(hops);
    state.counters["median_ratio"] = linkMedian > 0 ? rawMedian / linkMedian : 0;
    state.counters["throughput_ratio"] = linkTotal > 0 ? rawTotal / linkTotal : 0;
    state.counters["burst_ratio"] = linkBurst > 0 ? rawBurst / linkBurst : 0;
    finish(client.stop());
    home->close();
} catch (const std::exception& e) {
    state.SkipWithError(e.what());
}
BENCHMARK(BM_RoundTripBesideHost)->UseRealTime()->MinTime(3.0);

void BM_PipeEchoRoundTrip(benchmark::State& state) {
    BareChild cat({"/bin/cat"});
    bareRoundTrips(state, cat);
}
BENCHMARK(BM_PipeEchoRoundTrip)->UseRealTime()->MinTime(2.0);

// The stand-in answering the same request read and written with plain reads and writes: what the
// host itself costs per round trip.
void BM_HostRawRoundTrip(benchmark::State& state) {
    BareChild host({"/usr/bin/env", "node",
                    std::string(TORVANE_SOURCE_DIR) + "/client/local-runtime/dist/host/main.js"});
    bareRoundTrips(state, host);
}
BENCHMARK(BM_HostRawRoundTrip)->UseRealTime()->MinTime(2.0);

void BM_RuntimeLargeEventLine(benchmark::State& state) try {
    RuntimeClient client;
    client.start(standIn());
    const auto params = JSONValue::object({{"bytes", static_cast<std::int64_t>(largeLine)}});
    finish(client.call("bench.event", params)); // the host builds its line once
    client.events().tryNext();
    for (auto _ : state) {
        finish(client.call("bench.event", params));
        nextEvent(client);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * largeLine));
    finish(client.stop());
} catch (const std::exception& e) {
    state.SkipWithError(e.what());
}
BENCHMARK(BM_RuntimeLargeEventLine)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The same stand-in writes the same line; it is only read, neither framed nor parsed.
void BM_HostRawLargeLine(benchmark::State& state) {
    BareChild host({"/usr/bin/env", "node",
                    std::string(TORVANE_SOURCE_DIR) + "/client/local-runtime/dist/host/main.js"});
    const std::string request =
        R"({"kind":"request","id":"b","method":"bench.event","params":{"bytes":10000000}})"
        "\n";
    std::vector<char> buffer(1 << 20);
    host.writeAll(request.data(), request.size());
    host.readLines(2, buffer);
    for (auto _ : state) {
        host.writeAll(request.data(), request.size());
        host.readLines(2, buffer); // the event line and the response
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * largeLine));
}
BENCHMARK(BM_HostRawLargeLine)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

// 10 MB through `cat` and back: the bare pipe limit.
void BM_PipeEchoLargeLine(benchmark::State& state) {
    BareChild cat({"/bin/cat"});
    std::string line(largeLine - 1, 'a');
    line.push_back('\n');
    std::vector<char> buffer(1 << 20);
    for (auto _ : state) {
        std::thread writer([&] { cat.writeAll(line.data(), line.size()); });
        cat.readLines(1, buffer);
        writer.join();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * largeLine));
}
BENCHMARK(BM_PipeEchoLargeLine)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

// One representative line of each of the twenty events (the test fixture), in event order.
const std::vector<std::string>& eventLines() {
    static const std::vector<std::string> lines = [] {
        std::ifstream in(std::string(TORVANE_SOURCE_DIR) +
                         "/tests/Torvane/runtime/fixtures/event-lines.jsonl");
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) {
            out.push_back(line);
        }
        if (out.size() != 20) {
            throw std::runtime_error("the event fixture holds twenty lines");
        }
        return out;
    }();
    return lines;
}

void labelEvent(benchmark::State& state, const std::string& line) {
    const auto type = boost::json::parse(line).at("event").at("type").as_string();
    state.SetLabel(std::string(type.data(), type.size()));
}

// One event line read as the reader reads it: parsed, checked and decoded into its records.
void BM_DecodeEvent(benchmark::State& state) {
    const auto& line = eventLines().at(static_cast<std::size_t>(state.range(0)));
    labelEvent(state, line);
    MessageDecoder decoder;
    for (auto _ : state) {
        auto message = decoder.decode(line);
        benchmark::DoNotOptimize(message);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}
BENCHMARK(BM_DecodeEvent)->DenseRange(0, 19);

// The limit: the same bytes only parsed into a JSON tree, by a parser kept from line to line,
// into an arena (the cheapest tree any decoder could start from).
void parseBare(boost::json::parser& parser, const std::string& line) {
    boost::json::monotonic_resource arena;
    parser.reset(&arena);
    parser.write(line.data(), line.size());
    auto tree = parser.release();
    benchmark::DoNotOptimize(tree);
}

void BM_ParseEventLine(benchmark::State& state) {
    const auto& line = eventLines().at(static_cast<std::size_t>(state.range(0)));
    labelEvent(state, line);
    boost::json::parser parser;
    for (auto _ : state) {
        parseBare(parser, line);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}
BENCHMARK(BM_ParseEventLine)->DenseRange(0, 19);

// The two above in turns, batch by batch, so that both meet the same load: decoding's speed as a
// share of the bare parse's (0.4 being the aim for "chat.updated").
void BM_DecodeBesideParse(benchmark::State& state) {
    const auto& line = eventLines().at(static_cast<std::size_t>(state.range(0)));
    labelEvent(state, line);
    constexpr int batch = 16;
    MessageDecoder decoder;
    boost::json::parser parser;
    std::chrono::duration<double> decoding{};
    std::chrono::duration<double> parsing{};
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < batch; ++i) {
            auto message = decoder.decode(line);
            benchmark::DoNotOptimize(message);
        }
        auto t1 = std::chrono::steady_clock::now();
        for (int i = 0; i < batch; ++i) {
            parseBare(parser, line);
        }
        auto t2 = std::chrono::steady_clock::now();
        decoding += t1 - t0;
        parsing += t2 - t1;
    }
    const double bytes = static_cast<double>(state.iterations()) * batch * line.size();
    state.counters["decode_MBps"] = bytes / decoding.count() / 1e6;
    state.counters["parse_MBps"] = bytes / parsing.count() / 1e6;
    state.counters["decode_share"] = parsing.count() / decoding.count();
}
BENCHMARK(BM_DecodeBesideParse)->DenseRange(0, 19);

// A burst of "chat.updated" events through the reader of a real link, in events per second.
void BM_ChatUpdatedBurst(benchmark::State& state) try {
    constexpr std::int64_t burst = 10'000;
    RuntimeClient client;
    client.start(standIn());
    const auto event = JSONValue::parse(eventLines().at(11)).member("event").value();
    const auto params = JSONValue::object({{"count", burst}, {"event", event}});
    for (auto _ : state) {
        finish(client.call("bench.events", params));
        for (std::int64_t seen = 0; seen < burst; ++seen) {
            nextEvent(client);
        }
    }
    state.counters["events_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * burst), benchmark::Counter::kIsRate);
    finish(client.stop());
} catch (const std::exception& e) {
    state.SkipWithError(e.what());
}
BENCHMARK(BM_ChatUpdatedBurst)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::signal(SIGPIPE, SIG_IGN);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
