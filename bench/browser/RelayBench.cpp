// Relay throughput and latency: small JSON-RPC round trips between a socket client and a fake
// extension through the relay, beside a bare socketpair echo of the same frames (the floor), and
// 16 MiB replies from the extension to a client.

#include "tests/internal/host/RunningRelay.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <thread>

using namespace torvane;
using torvane::testing::FakeExtension;
using torvane::testing::FdStream;
using torvane::testing::RunningRelay;
using torvane::testing::TempDir;
namespace json = boost::json;

namespace {

const std::string kRequest =
    R"({"jsonrpc":"2.0","id":"cli-1","method":"executeCdp","params":{"session_id":"bench","turn_id":"bench-1","target":{"tabId":7},"method":"Runtime.evaluate","commandParams":{"expression":"1+1"}}})";

void reportLatency(benchmark::State& state, std::vector<double>& micros) {
    if (micros.empty()) {
        return;
    }
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[micros.size() * 99 / 100];
    state.counters["round_trips_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_RelayRoundTrip(benchmark::State& state) {
    TempDir dir;
    RunningRelay relay(host::Config{dir.path, ""});
    FakeExtension extension(relay);
    extension.start();
    auto conn = wire::Conn::dial(relay.path, std::chrono::seconds(10));
    std::vector<double> micros;
    micros.reserve(1 << 16);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        conn->writeFrame(kRequest);
        benchmark::DoNotOptimize(conn->readFrame());
        micros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
    }
    reportLatency(state, micros);
}
BENCHMARK(BM_RelayRoundTrip)->UseRealTime();

void BM_SocketpairEcho(benchmark::State& state) {
    int fds[2];
    ::socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
    std::thread echo([fd = fds[1]] {
        FdStream s{fd, 60000};
        try {
            for (;;) {
                // The same work the extension side does: read, decode, encode, write.
                auto v = wire::parseJson(wire::readFrame(s, wire::kMaxFrameSize));
                wire::writeFrame(s, wire::compactJson(v));
            }
        } catch (const std::exception&) {
        }
    });
    FdStream client{fds[0], 60000};
    std::vector<double> micros;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        wire::writeFrame(client, kRequest);
        benchmark::DoNotOptimize(wire::readFrame(client, wire::kMaxFrameSize));
        micros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
    }
    ::shutdown(fds[0], SHUT_RDWR);
    echo.join();
    ::close(fds[0]);
    ::close(fds[1]);
    reportLatency(state, micros);
}
BENCHMARK(BM_SocketpairEcho)->UseRealTime();

void BM_Relay16MiBReply(benchmark::State& state) {
    TempDir dir;
    RunningRelay relay(host::Config{dir.path, ""});
    FakeExtension extension(relay);
    const json::value big = json::string(std::string(16u * 1024u * 1024u, 'x'));
    extension.handler = [&](const json::object&) -> std::optional<json::value> { return big; };
    extension.start();
    auto conn = wire::Conn::dial(relay.path, std::chrono::seconds(30));
    std::size_t bytes = 0;
    for (auto _ : state) {
        conn->writeFrame(kRequest);
        bytes += conn->readFrame().size();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_Relay16MiBReply)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
