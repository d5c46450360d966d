// The page layer: building the outline of a page with 5,000 elements, and the cost of one MCP
// tool call through the relay to a test peer driving headless Chromium, beside the same DevTools
// call made directly on Chromium's pipe.

#include "cmd/torvane-browser/AXOutline.h"
#include "cmd/torvane-browser/McpServer.h"
#include "tests/cmd/torvane-browser/ChromiumPeer.h"

#include <benchmark/benchmark.h>

using namespace torvane;
using namespace torvane::browser;
using torvane::testing::ChromiumPeer;
using torvane::testing::Pipe;
using torvane::testing::RunningRelay;
using torvane::testing::TempDir;
namespace json = boost::json;

namespace {

json::object node(const std::string& id, const std::string& role, const std::string& name,
                  std::vector<std::string> children, int backend) {
    json::object n{{"nodeId", id},
                   {"role", {{"type", "role"}, {"value", role}}},
                   {"backendDOMNodeId", backend}};
    if (!name.empty()) {
        n["name"] = json::object{{"type", "computedString"}, {"value", name}};
    }
    json::array kids;
    for (auto& c : children) {
        kids.emplace_back(c);
    }
    n["childIds"] = kids;
    return n;
}

// 1,000 list items, each a generic wrapper around a link, a button and two texts: 5,000
// elements below the root.
json::array page5000() {
    json::array nodes;
    std::vector<std::string> items;
    json::array rest;
    int backend = 1;
    for (int i = 0; i < 1000; ++i) {
        const std::string p = std::to_string(i);
        items.push_back("li" + p);
        rest.push_back(node("li" + p, "listitem", "", {"g" + p}, backend++));
        rest.push_back(node("g" + p, "generic", "", {"a" + p, "b" + p, "t" + p}, backend++));
        rest.push_back(node("a" + p, "link", "Article number " + p, {}, backend++));
        rest.push_back(node("b" + p, "button", "Share " + p, {}, backend++));
        rest.push_back(node("t" + p, "StaticText",
                            "A short summary of article " + p + " for the reader.", {}, backend++));
    }
    nodes.push_back(node("root", "RootWebArea", "Page", {"list"}, 0));
    nodes.push_back(node("list", "list", "", items, 0));
    for (auto& n : rest) {
        nodes.push_back(n);
    }
    return nodes;
}

void BM_Outline5000Elements(benchmark::State& state) {
    const json::array nodes = page5000();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = formatAXTree(nodes);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["output_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_Outline5000Elements)->Unit(benchmark::kMillisecond);

// DevTools on Chromium's own pipe, one command at a time.
class DirectChromium {
public:
    DirectChromium() {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        posix_spawn_file_actions_adddup2(&actions, devnull, 1);
        posix_spawn_file_actions_adddup2(&actions, devnull, 2);
        const int in = ::fcntl(toBrowser_.read, F_DUPFD_CLOEXEC, 10);
        const int out = ::fcntl(fromBrowser_.write, F_DUPFD_CLOEXEC, 10);
        posix_spawn_file_actions_adddup2(&actions, in, 3);
        posix_spawn_file_actions_adddup2(&actions, out, 4);
        std::vector<std::string> args = torvane::testing::pipeChromiumArguments(profile_.path);
        std::vector<char*> argv;
        for (auto& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(devnull);
        ::close(in);
        ::close(out);
        toBrowser_.closeRead();
        fromBrowser_.closeWrite();
        const auto target = call("Target.createTarget", {{"url", "about:blank"}});
        session_ = wire::textMember(
            call("Target.attachToTarget", {{"targetId", target.at("targetId")}, {"flatten", true}}),
            "sessionId");
    }
    ~DirectChromium() {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    json::object call(const std::string& method, json::object params, bool inSession = false) {
        json::object msg{{"id", ++id_}, {"method", method}, {"params", std::move(params)}};
        if (inSession) {
            msg["sessionId"] = session_;
        }
        std::string text = wire::compactJson(msg);
        text.push_back('\0');
        (void)!::write(toBrowser_.write, text.data(), text.size());
        for (;;) {
            std::size_t end;
            while ((end = buffer_.find('\0')) != std::string::npos) {
                auto reply = wire::parseJsonObject(buffer_.substr(0, end));
                buffer_.erase(0, end + 1);
                if (const auto* rid = reply.if_contains("id");
                    rid && rid->to_number<std::int64_t>() == id_) {
                    return reply.contains("result") ? reply.at("result").as_object()
                                                    : json::object{};
                }
            }
            char chunk[65536];
            const ssize_t n = ::read(fromBrowser_.read, chunk, sizeof chunk);
            if (n <= 0) {
                return {};
            }
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }

private:
    TempDir profile_;
    Pipe toBrowser_;
    Pipe fromBrowser_;
    pid_t pid_ = -1;
    std::int64_t id_ = 0;
    std::string buffer_;
    std::string session_;
};

void BM_DirectCdpCall(benchmark::State& state) {
    DirectChromium chromium;
    for (auto _ : state) {
        benchmark::DoNotOptimize(chromium.call(
            "Runtime.evaluate", {{"expression", "1+1"}, {"returnByValue", true}}, true));
    }
}
BENCHMARK(BM_DirectCdpCall)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_McpToolCallThroughRelay(benchmark::State& state) {
    TempDir dir;
    RunningRelay relay(host::Config{dir.path, ""});
    ChromiumPeer peer(relay);
    McpServer server(relay.path, dir.path, std::chrono::seconds(10), "", "", "");
    server.handleLine(
        R"({"jsonrpc":"2.0","id":0,"method":"tools/call","params":{"name":"open_tab","arguments":{}}})");
    // The first call attaches the debugger; the timed calls find it attached.
    const std::string line =
        R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"cdp","arguments":{"method":"Runtime.evaluate","params":{"expression":"1+1","returnByValue":true}}}})";
    server.handleLine(line);
    for (auto _ : state) {
        benchmark::DoNotOptimize(server.handleLine(line));
    }
}
BENCHMARK(BM_McpToolCallThroughRelay)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
