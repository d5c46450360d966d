// The MCP server on the simulated desktop: the answer to every kind of line (the handshake,
// listing, calls, malformed lines and what is no request), and serving a stream, where a bad
// line never stops the server and each end of a session resets the cursor, then the
// embedding program's state.

#include "KinestoKit/program/StdioMCPServer.h"

#include "KinestoKit/cursor/VisualCursorSupport.h"
#include "KinestoKit/service/ToolDefinitions.h"
#include "tests/packages/KinestoKit/ToolSupport.h"

#include <condition_variable>
#include <mutex>
#include <sstream>
#include <thread>

using namespace kinesto;
using namespace kinesto::testing;

namespace {

std::string parseErrorText(std::string_view line) {
    boost::system::error_code ec;
    json::parse(line, ec);
    return ec.message();
}

std::string errorResult(const char* id, const std::string& text) {
    return json::serialize(json::object{
        {"jsonrpc", "2.0"},
        {"id", json::parse(id)},
        {"result", {{"content", {{{"type", "text"}, {"text", text}}}}, {"isError", true}}}});
}

} // namespace

TEST(StdioMCPServer, AnswersEachKindOfLine) {
    ToolWorld w;
    w.directory.lines = {"Editor \u2014 org.example.editor [running]"};
    StdioMCPServer server(w.tools(), [] {});

    json::array tools;
    for (const auto& tool : ToolDefinitions::all()) {
        tools.push_back(tool.asDictionary());
    }
    const json::value initialized = {{"protocolVersion", "2025-03-26"},
                                     {"serverInfo", {{"name", "kinesto"}, {"version", "0.3.6"}}},
                                     {"capabilities", {{"tools", {{"listChanged", false}}}}},
                                     {"instructions", computerUseServerInstructions}};

    struct Case {
        std::string line;
        std::optional<std::string> reply; // compared as JSON
    };
    const std::vector<Case> cases = {
        // The handshake, whatever version the client asks for, and under any kind of id.
        {R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"1999"}})",
         json::serialize(json::object{{"jsonrpc", "2.0"}, {"id", 1}, {"result", initialized}})},
        {R"({"jsonrpc":"2.0","id":"a/b","method":"ping"})",
         R"({"jsonrpc":"2.0","id":"a/b","result":{}})"},
        {R"({"jsonrpc":"2.0","id":null,"method":"ping"})",
         R"({"jsonrpc":"2.0","id":null,"result":{}})"},
        {R"({"jsonrpc":"2.0","id":2.5,"method":"ping","params":[1]})",
         R"({"jsonrpc":"2.0","id":2.5,"result":{}})"},
        // No id: a notification, which is never answered, whatever its method (a call without
        // an id is not run either).
        {R"({"jsonrpc":"2.0","method":"tools/list"})", std::nullopt},
        {R"({"jsonrpc":"2.0","method":"notifications/initialized"})", std::nullopt},
        {R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":4}})",
         std::nullopt},
        {R"({"jsonrpc":"2.0","method":"notifications/roots/list_changed"})", std::nullopt},
        {R"({"jsonrpc":"2.0","method":"Tools/List"})", std::nullopt},
        {R"({"jsonrpc":"2.0","method":"tools/call","params":{"name":"list_apps"}})", std::nullopt},
        {R"({"jsonrpc":"2.0","id":3,"method":"Tools/List"})",
         R"({"jsonrpc":"2.0","id":3,"error":{"code":-32601,"message":"Method not found: Tools/List"}})"},
        // Calls: a result either way, the dispatcher's refusals included.
        {R"({"jsonrpc":"2.0","id":4,"method":"tools/call","params":{"name":"list_apps"}})",
         R"({"jsonrpc":"2.0","id":4,"result":{"content":[{"type":"text","text":"Editor \u2014 org.example.editor [running]"}],"isError":false}})"},
        {R"({"jsonrpc":"2.0","id":5,"method":"tools/call"})",
         errorResult("5", "unsupportedTool(\"\")")},
        {R"({"jsonrpc":"2.0","id":6,"method":"tools/call","params":{"name":"click","arguments":[{"app":"Editor"}]}})",
         errorResult("6", "Missing required argument: app")},
        {R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":"get_app_state","arguments":"{\"app\":\"Editor\"}"}})",
         errorResult("7", "Missing required argument: app")},
        {R"({"jsonrpc":"2.0","id":8,"method":"tools/call","params":{"name":7,"arguments":{}}})",
         errorResult("8", "unsupportedTool(\"\")")},
        {R"({"jsonrpc":"2.0","id":9,"method":"tools/call","params":{"name":"get_app_state","arguments":{"app":"Nowhere"}}})",
         errorResult("9", "appNotFound(\"Nowhere\")")},
        // Malformed lines: text that is not JSON is answered as a result with the parser's
        // text; JSON that is not an object as an error; what is no request not at all.
        {"hello", errorResult("null", parseErrorText("hello"))},
        {R"({"id":10,"method":"ping")",
         errorResult("null", parseErrorText(R"({"id":10,"method":"ping")"))},
        {"42", errorResult("null", "the top level is not an object or an array")},
        {"[]",
         R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Invalid JSON-RPC payload"}})"},
        {R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])",
         R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Invalid JSON-RPC payload"}})"},
        {R"({"id":3,"result":{}})", std::nullopt},
        // An id that JSON text cannot hold (it reads as an infinity) is answered under null.
        {R"({"jsonrpc":"2.0","id":1e400,"method":"ping"})",
         errorResult("null", "Failed to encode JSON-RPC response.")},
        {R"({"jsonrpc":"2.0","id":[1,{"a":-1e999}],"method":"nope"})",
         errorResult("null", "Failed to encode JSON-RPC response.")},
        // An explicit null id is a request's id, and is answered.
        {R"({"jsonrpc":"2.0","id":null,"method":"nope"})",
         R"({"jsonrpc":"2.0","id":null,"error":{"code":-32601,"message":"Method not found: nope"}})"},
        {R"({"jsonrpc":"2.0","id":11,"method":5})", std::nullopt},
    };
    for (const auto& c : cases) {
        auto reply = server.handle(c.line);
        ASSERT_EQ(reply.has_value(), c.reply.has_value()) << c.line << "\n" << reply.value_or("");
        if (reply) {
            EXPECT_EQ(reply->find('\n'), std::string::npos) << *reply;
            EXPECT_EQ(json::parse(*reply), json::parse(*c.reply)) << c.line << "\n" << *reply;
        }
    }
    // Replies are compact and leave "/" as it is.
    EXPECT_EQ(server.handle(R"({"jsonrpc":"2.0","id":"a/b","method":"ping"})"),
              R"({"jsonrpc":"2.0","id":"a/b","result":{}})");
    // The tools are listed in their order.
    auto listed = json::parse(*server.handle(R"({"id":1,"method":"tools/list"})"));
    std::vector<std::string> names;
    for (const auto& t : listed.at("result").at("tools").as_array()) {
        names.emplace_back(t.at("name").as_string());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"click", "drag", "get_app_state", "list_apps",
                                               "perform_secondary_action", "press_key", "scroll",
                                               "set_value", "select_text", "type_text"}));
}

TEST(StdioMCPServer, IdsComeBackAsTheClientWroteThem) {
    ToolWorld w;
    StdioMCPServer server(w.tools(), [] {});
    struct Case {
        std::string line;
        std::string id; // the reply's id, as text
    };
    const Case cases[] = {
        {R"({"jsonrpc":"2.0","id":16666666666666666666666666666,"method":"ping"})",
         "16666666666666666666666666666"},
        {R"({"id" : 9007199254740993 , "method":"ping"})", "9007199254740993"},
        {R"({"id":1.0,"method":"ping"})", "1.0"},
        {R"({"id":-0,"method":"ping"})", "-0"},
        {R"({"id":"\u0041\/","method":"ping"})", R"("\u0041\/")"},
        {R"({"id":{"k":[1, "]}"]},"method":"ping"})", R"({"k":[1, "]}"]})"},
        // The id a parser keeps, under any spelling of its key.
        {R"({"id":1,"method":"ping","id":2.50})", "2.50"},
        {R"({"\u0069d":3e0,"method":"ping"})", "3e0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(server.handle(c.line), R"({"jsonrpc":"2.0","id":)" + c.id + R"(,"result":{}})")
            << c.line;
    }
    // A member that only looks like an id leaves a notification, which gets no reply.
    EXPECT_EQ(server.handle(R"({"idx":1,"method":"ping"})"), std::nullopt);
    EXPECT_EQ(server.handle(R"({"id":12345678901234567890,"method":"nope"})"),
              R"({"jsonrpc":"2.0","id":12345678901234567890,"error":{"code":-32601,)"
              R"("message":"Method not found: nope"}})");
}

TEST(StdioMCPServer, AReplyThatIsNotUtf8BecomesAnErrorResult) {
    ToolWorld w;
    w.directory.lines = {"Caf\xe9 \u2014 org.example.cafe [running]"};
    StdioMCPServer server(w.tools(), [] {});
    EXPECT_EQ(
        server.handle(
            R"({"jsonrpc":"2.0","id":"x","method":"tools/call","params":{"name":"list_apps"}})"),
        errorResult("\"x\"", "Failed to encode JSON-RPC response."));
}

TEST(StdioMCPServer, ServesEveryLineUntilInputEndsAndEndsSessions) {
    ToolWorld w;
    auto& cursor = VisualCursorSupport::shared();
    std::vector<std::uint64_t> resets; // the cursor's generation at each background reset
    StdioMCPServer server(w.tools(), [&] { resets.push_back(cursor.generation()); });
    const auto before = cursor.generation();

    std::istringstream input("\n"
                             "   \t\n"
                             "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}\r\n"
                             "not json\n"
                             "[1,2]\n"
                             "{\"jsonrpc\":\"2.0\",\"method\":\"notifications/turn-ended\"}\n"
                             "{\"id\":2,\"result\":{}}\n"
                             "{\"jsonrpc\":\"2.0\",\"id\":3,\"method\":\"ping\"}");
    std::vector<std::string> writes;
    server.run(input, [&](std::string_view bytes) { writes.emplace_back(bytes); });

    ASSERT_EQ(writes.size(), 4u);
    EXPECT_EQ(writes[0], "{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":{}}\n");
    EXPECT_EQ(writes[1], errorResult("null", parseErrorText("not json")) + "\n");
    EXPECT_EQ(writes[2], "{\"jsonrpc\":\"2.0\",\"id\":null,\"error\":{\"code\":-32700,\"message\":"
                         "\"Invalid JSON-RPC payload\"}}\n");
    EXPECT_EQ(writes[3], "{\"jsonrpc\":\"2.0\",\"id\":3,\"result\":{}}\n");
    // The turn ended, then the input: each time the cursor first, then the background state.
    EXPECT_EQ(resets, (std::vector<std::uint64_t>{before + 1, before + 2}));
}

TEST(StdioMCPServer, TheHostsTurnEndsTheSessionWhileTheClientIsQuiet) {
    ToolWorld w;
    std::mutex m;
    std::condition_variable changed;
    int resets = 0;
    StdioMCPServer server(w.tools(), [&] {
        std::lock_guard lock(m);
        ++resets;
        changed.notify_all();
    });
    // A client that sends nothing more until the turn's end has been served.
    class QuietInput : public std::streambuf {
    public:
        std::function<void()> waitForTurnEnd;
        bool done = false;

    protected:
        int_type underflow() override {
            if (done) {
                return traits_type::eof();
            }
            waitForTurnEnd();
            done = true;
            return traits_type::eof();
        }
    } quiet;
    quiet.waitForTurnEnd = [&] {
        std::unique_lock lock(m);
        // A generous deadline: a server that cannot serve the turn's end fails, not hangs.
        changed.wait_for(lock, std::chrono::seconds(60), [&] { return resets == 1; });
    };
    std::istream input(&quiet);
    std::thread host([&] { server.turnEnded(); });
    server.run(input, [](std::string_view) {});
    host.join();
    EXPECT_EQ(resets, 2);
}

TEST(StdioMCPServer, ACancelledCallStopsWhereItCanAndItsAnswerIsDropped) {
    // A call that pauses (its window's web area is still loading, so the snapshot is read
    // again after each pause) is cancelled while it pauses; a request queued behind it is
    // cancelled before it starts. Neither is answered; the next request is.
    ToolWorld w;
    w.change(R"({"op":"insert","parent":"win","element":{"id":"web","role":"AXWebArea"}})");
    w.world.desktop.setKeepVisible(true);

    std::mutex m;
    std::condition_variable changed;
    bool sleeping = false;
    bool open = false;
    // The service's clock: its first pause holds the call until the test lets it go on.
    class GateClock final : public torvane::platform::Clock {
    public:
        std::function<void()> firstSleep;
        torvane::platform::ManualClock* clock = nullptr;
        double now() const override { return clock->now(); }
        void sleep(double seconds) override {
            if (firstSleep) {
                auto once = std::move(firstSleep);
                firstSleep = nullptr;
                once();
            }
            clock->advance(seconds);
        }
    } gate;
    gate.clock = &w.world.clock;
    gate.firstSleep = [&] {
        std::unique_lock lock(m);
        sleeping = true;
        changed.notify_all();
        changed.wait_for(lock, std::chrono::seconds(60), [&] { return open; });
    };
    // A service on that clock (the world's own waits pass on the manual clock).
    ComputerUseServices services;
    services.snapshots = w.world.services;
    services.snapshots.wait.clock = &gate;
    services.input = w.inputServices();
    services.apps = &w.directory;
    services.cursor = {};
    services.environment = [] { return Environment{}; };
    services.screenMappings = [] { return std::vector<VisualCursorScreenMapping>{}; };
    ComputerUseService service(std::move(services));
    StdioMCPServer server(service, [] {});

    // The client: the call; once it pauses, the cancellations and a ping; once those are
    // read, it lets the call go on and ends.
    class Client : public std::streambuf {
    public:
        std::vector<std::function<std::string()>> parts;
        std::string current;
        std::size_t next = 0;

    protected:
        int_type underflow() override {
            if (next == parts.size()) {
                return traits_type::eof();
            }
            current = parts[next++]();
            setg(current.data(), current.data(), current.data() + current.size());
            return current.empty() ? underflow() : traits_type::to_int_type(current[0]);
        }
    } client;
    client.parts = {
        [] {
            return std::string(
                R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"get_app_state","arguments":{"app":"Editor"}}})"
                "\n");
        },
        [&] {
            std::unique_lock lock(m);
            changed.wait_for(lock, std::chrono::seconds(60), [&] { return sleeping; });
            return std::string(
                R"({"jsonrpc":"2.0","id":"two","method":"ping"})"
                "\n"
                R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":1,"reason":"time-out"}})"
                "\n"
                R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":"two"}})"
                "\n"
                R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":99}})"
                "\n"
                R"({"jsonrpc":"2.0","id":3,"method":"ping"})"
                "\n");
        },
        [&] {
            std::lock_guard lock(m);
            open = true;
            changed.notify_all();
            return std::string();
        },
    };
    std::istream input(&client);
    std::vector<std::string> writes;
    double start = w.world.clock.now();
    server.run(input, [&](std::string_view bytes) { writes.emplace_back(bytes); });

    EXPECT_EQ(writes, (std::vector<std::string>{R"({"jsonrpc":"2.0","id":3,"result":{}})"
                                                "\n"}));
    // The call stopped at its first pause instead of reading the window 30 times.
    EXPECT_LT(w.world.clock.now() - start, 2 * webAreaRewalkInterval);
    // The service serves the next call as usual.
    EXPECT_FALSE(server
                     .handle(R"({"jsonrpc":"2.0","id":4,"method":"tools/call","params":{"name":)"
                             R"("list_apps"}})")
                     ->empty());
}
