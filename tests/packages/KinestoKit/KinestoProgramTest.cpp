// The kinesto program as a user runs it, away from any desktop: help, version and refused
// command lines with their streams and statuses, an MCP session fed JSON-RPC lines (the
// handshake, the listing, malformed lines and every refusal of the tools' argument readers),
// and `call` runs, single and in sequence, with the refusals of their readers.

#include "KinestoKit/program/KinestoCLI.h"
#include "KinestoKit/service/ToolDefinitions.h"
#include "tests/packages/KinestoKit/ProgramSupport.h"

#include <QProcessEnvironment>
#include <boost/json.hpp>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;
namespace json = boost::json;

namespace {

class KinestoProgram : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/kinesto-program-XXXXXX";
        folder_ = ::mkdtemp(name);
        fs::create_directories(folder_ / "runtime");
        fs::permissions(folder_ / "runtime", fs::perms::owner_all);
        // No display, no session bus, no apps: what a user's shell outside a desktop has; the
        // tools run on the simulated desktop, which is asked for (without it every tool says
        // what is missing, below).
        environment_ = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "TORVANE_DESKTOP", "QT_QPA_PLATFORM",
                                 "KINESTO_AGENT_SOCKET_NAMESPACE"}) {
            environment_.remove(name);
        }
        environment_.insert("TORVANE_DESKTOP", "simulated");
        environment_.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
        environment_.insert("AT_SPI_BUS_ADDRESS", "unix:path=/nonexistent/a11y");
        environment_.insert("XDG_RUNTIME_DIR", path("runtime"));
        environment_.insert("XDG_DATA_HOME", path("data"));
        environment_.insert("XDG_DATA_DIRS", path("none"));
    }
    void TearDown() override { fs::remove_all(folder_); }

    QString path(const char* name) const {
        return QString::fromStdString((folder_ / name).string());
    }
    void write(const char* name, const std::string& text) const {
        std::ofstream(folder_ / name) << text;
    }

    kinesto::testing::ProgramRun kinesto(const QStringList& arguments,
                                         const std::string& input = {}) const {
        auto run = kinesto::testing::runKinesto(arguments, environment_, input,
                                                QString::fromStdString(folder_.string()));
        EXPECT_NE(run.status, -1) << run.err;
        return run;
    }

    fs::path folder_;
    QProcessEnvironment environment_;
};

std::string line(const json::object& message) {
    return json::serialize(message) + "\n";
}

std::string call(int id, const char* tool, const char* arguments) {
    return line({{"jsonrpc", "2.0"},
                 {"id", id},
                 {"method", "tools/call"},
                 {"params", {{"name", tool}, {"arguments", json::parse(arguments)}}}});
}

std::vector<json::object> replies(const std::string& out) {
    std::vector<json::object> list;
    std::istringstream lines(out);
    for (std::string l; std::getline(lines, l);) {
        list.push_back(json::parse(l).as_object());
    }
    return list;
}

json::value errorResult(const std::string& text) {
    return {{"content", {{{"type", "text"}, {"text", text}}}}, {"isError", true}};
}

} // namespace

TEST_F(KinestoProgram, HelpVersionAndRefusedCommandLines) {
    auto run = kinesto({"--version"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "0.3.6\n");
    EXPECT_EQ(run.err, "");

    run = kinesto({"help", "call"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, kinesto::kinestoHelpText(std::string("call")) + "\n");

    struct Case {
        QStringList arguments;
        std::string message;
        std::optional<std::string> help;
    };
    const std::vector<Case> cases = {
        {{"frobnicate"}, "Unknown command: frobnicate", std::nullopt},
        {{"--frobnicate"}, "Unknown option: --frobnicate", std::nullopt},
        {{"mcp", "--stdio"}, "mcp does not accept any arguments", "mcp"},
        {{"call"}, "call requires a tool name or --calls/--calls-file", "call"},
        {{"call", "click", "--sleep", "1"},
         "--sleep is only supported with --calls or --calls-file",
         "call"},
        {{"call", "--calls", "[]", "--sleep", "-1"},
         "--sleep requires a non-negative number of seconds",
         "call"},
        {{"snapshot", "--text-limit", "0", "Editor"},
         "--text-limit must be a positive integer or max",
         "snapshot"},
    };
    for (const auto& c : cases) {
        run = kinesto(c.arguments);
        EXPECT_EQ(run.status, 1) << c.message;
        EXPECT_EQ(run.out, "") << c.message;
        EXPECT_EQ(run.err, c.message + "\n\n" + kinesto::kinestoHelpText(c.help) + "\n");
    }
}

TEST_F(KinestoProgram, HelpSpeaksOfThisSystem) {
    // Every help text names what exists here: no other system's apps, identifiers or setup,
    // and no example file that is not there.
    for (const char* topic :
         {"", "mcp", "doctor", "list-apps", "snapshot", "call", "turn-ended", "version", "help"}) {
        auto run = *topic ? kinesto({"help", topic}) : kinesto({"--help"});
        EXPECT_EQ(run.status, 0) << topic;
        for (const char* word : {"TextEdit", "bundle", "onboarding", "examples/", "macOS",
                                 "Screen Recording", ".app"}) {
            EXPECT_EQ(run.out.find(word), std::string::npos) << topic << ": " << word;
        }
    }
}

TEST_F(KinestoProgram, WithoutADisplayEveryCommandThatNeedsOneSaysSo) {
    // What a client that starts kinesto with a bare environment meets: a clear error naming
    // what is missing and how to pass it, and a status that says it failed.
    environment_.remove("TORVANE_DESKTOP");
    const std::string missing =
        "No X11 display (DISPLAY is not set), so no app can be seen or acted on. Pass the desktop "
        "session's display to kinesto in DISPLAY (for example DISPLAY=:0, with XAUTHORITY when "
        "the display asks for it): an MCP client passes it in the \"env\" of this server's entry.";
    for (const QStringList& arguments :
         {QStringList{"list-apps"}, QStringList{"snapshot", "Mousepad"}}) {
        auto run = kinesto(arguments);
        EXPECT_EQ(run.status, 1) << arguments.join(' ').toStdString();
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, missing + "\n");
    }
    for (const char* tool : {"list_apps", "get_app_state"}) {
        auto run = kinesto({"call", tool, "--args", R"({"app":"Mousepad"})"});
        EXPECT_EQ(run.status, 1) << tool;
        EXPECT_EQ(json::parse(run.out), errorResult(missing)) << tool;
    }
}

TEST_F(KinestoProgram, AnMcpSessionAnswersEveryLineUntilInputEnds) {
    std::string input =
        line({{"jsonrpc", "2.0"},
              {"id", 0},
              {"method", "initialize"},
              {"params", {{"protocolVersion", "2024-11-05"}, {"capabilities", json::object()}}}}) +
        line({{"jsonrpc", "2.0"}, {"method", "notifications/initialized"}}) +
        line({{"jsonrpc", "2.0"}, {"id", "list"}, {"method", "tools/list"}}) + "\n" + "   \n" +
        "not json\n" + "[]\n" + "[{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}]\n" +
        "{\"id\":3,\"result\":{}}\n" + line({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "nope"}}) +
        line({{"jsonrpc", "2.0"}, {"method", "notifications/turn-ended"}}) +
        line({{"jsonrpc", "2.0"}, {"id", 2}, {"method", "ping"}});

    // Every refusal of the argument readers, as a client meets them: a result that is an
    // error, under the call's id, and the server goes on.
    const std::vector<std::pair<const char*, const char*>> refusals = {
        {"get_app_state", "{}"},
        {"get_app_state", R"({"app":""})"},
        {"get_app_state", R"({"app":"Editor","screenshot_only":"true"})"},
        {"get_app_state",
         R"({"app":"Editor","screenshot_only":true,"text_limit":5,"window_placement":"keep"})"},
        {"get_app_state", R"({"app":"Editor","text_limit":"none"})"},
        {"get_app_state", R"({"app":"Editor","text_limit":2.5})"},
        {"get_app_state", R"({"app":"Editor","max_tree_nodes":0})"},
        {"get_app_state", R"({"app":"Editor","max_tree_depth":1e19})"},
        {"get_app_state", R"({"app":"Editor","disableDiff":1})"},
        {"get_app_state", R"({"app":"Editor","since_snapshot_id":null})"},
        {"get_app_state", R"({"app":"Editor","window_placement":"park"})"},
        {"click", R"({"app":"Editor","click_method":"skyclick"})"},
        {"click", R"({"app":"Editor","x":1,"y":2,"click_count":1e12})"},
        {"drag", R"({"app":"Editor","from_x":"1","from_y":2,"to_x":3,"to_y":4})"},
        {"type_text", R"({"app":"Editor","text":""})"},
        {"type_text", R"({"app":"Editor","text":"a","key_method":"sky-key"})"},
        {"press_key", R"({"app":"Editor","key":["a"]})"},
        {"set_value", R"({"app":"Editor","element_index":3})"},
        {"select_text", R"({"app":"Editor","element_index":"3","text":"a","selection":"Text"})"},
        {"scroll", R"({"app":"Editor","direction":"down","element_index":7.5})"},
        {"perform_secondary_action", R"({"app":"Editor","element_index":true,"action":"x"})"},
        {"Click", R"({"app":"Editor"})"},
    };
    const std::vector<std::string> texts = {
        "Missing required argument: app",
        "Missing required argument: app",
        "invalidArguments(\"screenshot_only must be a boolean\")",
        "invalidArguments(\"screenshot_only cannot be combined with text_limit, "
        "window_placement\")",
        "invalidArguments(\"text_limit must be a positive integer or max\")",
        "invalidArguments(\"text_limit must be a positive integer or max\")",
        "invalidArguments(\"max_tree_nodes must be a positive integer\")",
        "invalidArguments(\"max_tree_depth is outside the supported integer range\")",
        "invalidArguments(\"disableDiff must be a boolean\")",
        "Missing required argument: since_snapshot_id",
        "Invalid window_placement 'park'. Expected one of: keep, agent_display, restore",
        "Invalid click_method 'skyclick'. Expected one of: auto, accessibility, app_post, "
        "sky_click, global",
        "invalidArguments(\"click_count is outside the supported integer range\")",
        "Missing required argument: from_x",
        "Missing required argument: text",
        "Invalid key_method 'sky-key'. Expected one of: auto, sky_key",
        "Missing required argument: key",
        "Missing required argument: value",
        "selection must be one of text, cursor_before, cursor_after",
        "Missing required argument: element_index",
        "Missing required argument: element_index",
        "unsupportedTool(\"Click\")",
    };
    ASSERT_EQ(refusals.size(), texts.size());
    for (std::size_t i = 0; i < refusals.size(); ++i) {
        input += call(100 + int(i), refusals[i].first, refusals[i].second);
    }
    // A call without a line end at the end of input is still answered.
    input += R"({"jsonrpc":"2.0","id":"last","method":"tools/call","params":{"name":"list_apps"}})";

    auto run = kinesto({"mcp"}, input);
    EXPECT_EQ(run.status, 0) << run.err;
    auto got = replies(run.out);
    ASSERT_EQ(got.size(), 8 + refusals.size()) << run.out;

    auto hello = got[0];
    EXPECT_EQ(hello.at("id"), 0);
    EXPECT_EQ(hello.at("result").at("protocolVersion"), "2025-03-26");
    EXPECT_EQ(hello.at("result").at("serverInfo"),
              (json::object{{"name", "kinesto"}, {"version", "0.3.6"}}));
    EXPECT_EQ(hello.at("result").at("capabilities"),
              (json::object{{"tools", {{"listChanged", false}}}}));

    EXPECT_EQ(got[1].at("id"), "list");
    json::array tools;
    for (const auto& t : kinesto::ToolDefinitions::all()) {
        tools.push_back(t.asDictionary());
    }
    EXPECT_EQ(got[1].at("result").at("tools"), tools);

    boost::system::error_code ec;
    json::parse("not json", ec);
    EXPECT_EQ(
        got[2],
        (json::object{{"jsonrpc", "2.0"}, {"id", nullptr}, {"result", errorResult(ec.message())}}));
    const json::object invalid{
        {"jsonrpc", "2.0"},
        {"id", nullptr},
        {"error", {{"code", -32700}, {"message", "Invalid JSON-RPC payload"}}}};
    EXPECT_EQ(got[3], invalid);
    EXPECT_EQ(got[4], invalid);
    EXPECT_EQ(got[5],
              (json::object{{"jsonrpc", "2.0"},
                            {"id", 1},
                            {"error", {{"code", -32601}, {"message", "Method not found: nope"}}}}));
    EXPECT_EQ(got[6], (json::object{{"jsonrpc", "2.0"}, {"id", 2}, {"result", json::object()}}));
    for (std::size_t i = 0; i < refusals.size(); ++i) {
        EXPECT_EQ(got[7 + i],
                  (json::object{
                      {"jsonrpc", "2.0"}, {"id", 100 + int(i)}, {"result", errorResult(texts[i])}}))
            << refusals[i].first << " " << refusals[i].second;
    }
    auto last = got.back();
    EXPECT_EQ(last.at("id"), "last");
    EXPECT_EQ(last.at("result").at("isError"), false);
}

TEST_F(KinestoProgram, CallRunsPrintTheirResultsAndFailOnAToolError) {
    // A single call: the result on standard output, status 0.
    auto run = kinesto({"call", "list_apps"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(json::parse(run.out),
              json::parse(R"({"content":[{"type":"text","text":""}],"isError":false})"));
    EXPECT_EQ(run.err, "");

    // A tool result that is an error is printed too, and the status is 1.
    write("args.json", R"({"app":"Editor","text_limit":0})");
    run = kinesto({"call", "get_app_state", "--args-file", "args.json"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(json::parse(run.out), errorResult("invalidArguments(\"text_limit must be a positive "
                                                "integer or max\")"));
    EXPECT_EQ(run.err, "");

    // A sequence from a file stops at its first error result.
    write("calls.json", R"([{"tool":"list_apps"},{"name":"list_apps","arguments":{}},)"
                        R"({"tool":"get_app_state","args":{}},{"tool":"list_apps"}])");
    run = kinesto({"call", "--calls-file", path("calls.json"), "--sleep", "0"});
    EXPECT_EQ(run.status, 1);
    auto results = json::parse(run.out).as_array();
    ASSERT_EQ(results.size(), 3u) << run.out;
    EXPECT_EQ(results[1].at("tool"), "list_apps");
    EXPECT_EQ(results[2],
              (json::object{{"tool", "get_app_state"},
                            {"result", errorResult("Missing required argument: app")}}));
    // A sequence that succeeds.
    run = kinesto({"call", "--calls", R"([{"tool":"list_apps"}])", "--sleep", "0"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(json::parse(run.out).as_array().size(), 1u);

    // Input that the readers refuse runs nothing: the message, a blank line and the call help
    // on standard error.
    boost::system::error_code ec;
    json::parse("{\"app\":", ec);
    struct Case {
        QStringList arguments;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"call", "get_app_state", "--args", "{\"app\":"}, "Invalid JSON input: " + ec.message()},
        {{"call", "get_app_state", "--args", "[1]"}, "--args must be a JSON object"},
        {{"call", "get_app_state", "--args-file", "absent.json"},
         "Unable to read JSON file absent.json: No such file or directory"},
        {{"call", "--calls", "{}"}, "--calls must be a JSON array"},
        {{"call", "--calls", R"([{"tool":"list_apps"},{"tool":5,"name":"list_apps"}])"},
         "call sequence item #2 requires a non-empty tool"},
        {{"call", "--calls-file", "args.json"}, "--calls must be a JSON array"},
    };
    for (const auto& c : cases) {
        run = kinesto(c.arguments);
        EXPECT_EQ(run.status, 1) << c.message;
        EXPECT_EQ(run.out, "") << c.message;
        EXPECT_EQ(run.err,
                  c.message + "\n\n" + kinesto::kinestoHelpText(std::string("call")) + "\n");
    }
}
