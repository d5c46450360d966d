#include "cmd/torvane-browser/ActionPlan.h"
#include "cmd/torvane-browser/McpServer.h"
#include "internal/wire/JsonMembers.h"
#include "tests/internal/host/FdStream.h"
#include "tests/internal/host/RunningRelay.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sstream>

using namespace torvane;
using namespace torvane::browser;
using torvane::testing::errorOf;
using torvane::testing::FakeExtension;
using torvane::testing::RunningRelay;
using torvane::testing::TempDir;


TEST(ActionPlan, FieldsQuotesAndComments) {
    struct Case {
        std::string line;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        {R"(name-session "Docs scan")", {"name-session", "Docs scan"}},
        {"name-session Docs scan", {"name-session", "Docs", "scan"}},
        {R"(fill e12 "")", {"fill", "e12"}},
        {R"(ab"c d"e)", {"abc de"}},
        {R"(open-tab http://x/page#top # a comment)", {"open-tab", "http://x/page#top"}},
        {R"(say 'it''s' "a \"q\"" back\\slash)", {"say", "its", "a \"q\"", "back\\slash"}},
        {"tab\there", {"tab", "here"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(splitActionFields(c.line), c.fields) << c.line;
    }
    EXPECT_EQ(errorOf([] { parseActionScript("ping\n\nclick e1 \\"); }),
              "line 3: unterminated escape");
    EXPECT_EQ(errorOf([] { parseActionScript("ping \"open"); }), "line 1: unterminated quote");
    const auto lines = parseActionScript("# only comments\n\n   \n\"\"\nping\n");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].number, 5);
}

TEST(ActionPlan, ArgumentsAndTabsBeforeAnyConnection) {
    auto runner =
        newActionRunner("/nonexistent/none.sock", "", std::chrono::seconds(1), "", "", "");
    EXPECT_EQ(runner.sessionID, "torvane-cli");
    EXPECT_TRUE(runner.turnID.starts_with("torvane-cli-"));
    EXPECT_EQ(stringFlag({"--tab-id=7"}, "--tab-id"), "7");
    EXPECT_EQ(stringFlag({"x", "--tab-id", "7"}, "--tab-id"), "7");
    EXPECT_EQ(positionalArgs({"a", "--tab-id", "7", "--x=1", "-5", "b"}),
              (std::vector<std::string>{"a", "-5", "b"}));
    EXPECT_EQ(tabIDArgOrCurrent({"--tab-id", "7"}, 3), 7);
    EXPECT_EQ(tabIDArgOrCurrent({}, 3), 3);
    // A malformed tab id is an error, never a silent fall-back to the current tab.
    EXPECT_EQ(errorOf([] {
                  tabIDArgOrCurrent({"--tab-id", "seven"}, 3);
              }),
              "--tab-id must be an integer, not \"seven\"");

    struct Case {
        std::string script;
        std::string error;
    };
    const Case cases[] = {
        {"page-info", "line 1: action requires --tab-id or a previous open-tab/claim-tab action"},
        {"ping\nwait-load --tab-id 4 interactive",
         "line 2: unsupported load state \"interactive\""},
        {"fill --tab-id 4 e12 \"\"", "line 1: fill requires a ref and text"},
        {"bogus", "line 1: unsupported action \"bogus\""},
        {"name-session", "line 1: name-session requires a name"},
        {"call", "line 1: call requires a method"},
        {"claim-tab", "line 1: claim-tab requires tab id: missing integer argument"},
        {"handle-dialog --tab-id 2 maybe", "line 1: handle-dialog requires accept or dismiss"},
        {"click --tab-id 2 e1 --button side",
         "line 1: button must be left, right, or middle, not \"side\""},
        {"scroll --tab-id 2 sideways",
         "line 1: direction must be up, down, left, or right, not \"sideways\""},
        {"press-key --tab-id 2 Hyper+X", "line 1: unknown key \"Hyper\" in \"Hyper+X\""},
        {"move-mouse --tab-id 2 1", "line 1: move-mouse requires x and y"},
        {"move-mouse --tab-id 2 +1.5 y",
         "line 1: move-mouse y must be numeric: strconv.ParseFloat: parsing \"y\": invalid syntax"},
        {"scroll --tab-id 2 down --amount lots",
         "line 1: scroll --amount must be a number: strconv.ParseFloat: parsing \"lots\": invalid "
         "syntax"},
    };
    for (const auto& c : cases) {
        // Line 1 of the second case is a ping that fails to connect, so run it on its own.
        if (c.script.starts_with("ping")) {
            EXPECT_EQ(errorOf([&] { runActionPlan(runner, c.script.substr(5)); }),
                      "line 1: unsupported load state \"interactive\"");
            continue;
        }
        EXPECT_EQ(errorOf([&] { runActionPlan(runner, c.script); }), c.error) << c.script;
    }
    const auto empty = runActionPlan(runner, "# nothing\n");
    EXPECT_TRUE(empty.steps.empty());
    EXPECT_EQ(wire::compactJson(empty.toJson()), R"({"steps":[]})");
}

TEST(McpServer, ProtocolEdges) {
    McpServer server("/nonexistent/none.sock", "", std::chrono::seconds(1), "", "", "");
    EXPECT_EQ(server.runner().sessionID, "torvane-mcp");
    EXPECT_EQ(McpServer::tools().size(), 27u);
    EXPECT_TRUE(server.handleLine(R"({"jsonrpc":"2.0","method":"tools/list"})").empty());
    const auto listed = server.handleLine(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})");
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(wire::parseJson(listed[0]).at("result").at("tools").as_array().size(), 27u);
    EXPECT_NE(listed[0].find(R"({"name":"ping","title":"Ping Browser Backend","description":)"),
              std::string::npos);
    EXPECT_NE(listed[0].find("\\u003cselect\\u003e"), std::string::npos);

    EXPECT_TRUE(server.handleLine("[]").empty());
    EXPECT_EQ(
        server.handleLine("["),
        std::vector<std::string>{
            R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})"});
    EXPECT_EQ(
        server.handleLine(
            R"([{"jsonrpc":"2.0","id":"a","method":"ping"},{"jsonrpc":"2.0","method":"notifications/initialized"}])"),
        std::vector<std::string>{R"({"id":"a","jsonrpc":"2.0","result":{}})"});
    EXPECT_EQ(
        server.handleLine(R"({"jsonrpc":2,"id":3,"method":"ping"})"),
        std::vector<std::string>{
            R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})"});
    EXPECT_EQ(
        server.handleLine(R"({"id":3})"),
        std::vector<std::string>{
            R"({"error":{"code":-32600,"message":"Invalid request"},"id":3,"jsonrpc":"2.0"})"});
    EXPECT_EQ(
        server.handleLine(R"({"id":3,"method":"nope"})"),
        std::vector<std::string>{
            R"({"error":{"code":-32601,"message":"Method not found"},"id":3,"jsonrpc":"2.0"})"});

    auto version = [&](const std::string& params) {
        const auto r = server.handleLine(R"({"id":1,"method":"initialize")" + params + "}");
        return std::string(wire::parseJson(r.at(0)).at("result").at("protocolVersion").as_string());
    };
    EXPECT_EQ(version(R"(,"params":{"protocolVersion":"2025-03-26"})"), "2025-03-26");
    EXPECT_EQ(version(R"(,"params":{"protocolVersion":"1999-01-01"})"), "2025-06-18");
    EXPECT_EQ(version(""), "2025-06-18");

    auto call = [&](const std::string& params) {
        return wire::parseJson(
            server.handleLine(R"({"id":9,"method":"tools/call","params":)" + params + "}").at(0));
    };
    auto toolError = [&](const std::string& params) {
        const auto r = call(params).at("result");
        EXPECT_EQ(r.at("isError"), json::value(true));
        return std::string(r.at("content").at(0).at("text").as_string());
    };
    EXPECT_EQ(toolError(R"({"name":"click","arguments":{}})"),
              "action requires --tab-id or a previous open-tab/claim-tab action");
    EXPECT_EQ(
        toolError(R"({"name":"select_option","arguments":{"tab_id":3,"ref":"e1","values":[]}})"),
        "values must contain at least one file");
    EXPECT_EQ(toolError(R"({"name":"snapshot","arguments":{"tab_id":12.5}})"),
              "tab_id must be an integer");
    EXPECT_EQ(toolError(R"({"name":"nope","arguments":{}})"), "unknown tool: nope");
    EXPECT_EQ(toolError(R"({"name":"fill","arguments":{"tab_id":1,"ref":"e1"}})"),
              "text is required");
    EXPECT_EQ(toolError(R"({"name":"handle_dialog","arguments":{"tab_id":1}})"),
              "accept is required");
    EXPECT_EQ(toolError(R"({"name":"run_action_plan","arguments":{"script":"ping\nbogus"}})")
                  .rfind("line 1: ", 0),
              0u);
    EXPECT_EQ(call("null").at("error").at("message"), json::value("tools/call requires params"));
    EXPECT_EQ(call(R"({"arguments":{}})").at("error").at("code"), json::value(-32602));
}

TEST(McpServer, NumbersJsonCannotHoldAreParseErrorsAndNegativeZeroIdsEchoed) {
    McpServer server("/nonexistent/none.sock", "", std::chrono::seconds(1), "", "", "");
    const std::string parseError =
        R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})";
    std::istringstream in(
        R"({"jsonrpc":"2.0","id":1e400,"method":"ping"})"
        "\n"
        R"([{"jsonrpc":"2.0","id":"a","method":"ping"},{"jsonrpc":"2.0","id":-1e400,"method":"ping"}])"
        "\n"
        R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"move_mouse","arguments":{"tab_id":1,"x":1e999,"y":0}}})"
        "\n"
        R"({"jsonrpc":"2.0","id":-0,"method":"ping"})"
        "\n");
    std::ostringstream out;
    server.serve(in, out);
    EXPECT_EQ(out.str(), parseError + "\n" + parseError + "\n" + parseError + "\n" +
                             R"({"id":-0,"jsonrpc":"2.0","result":{}})" + "\n");
}

TEST(McpServer, IdsComeBackAsTheClientWroteThem) {
    McpServer server("/nonexistent/none.sock", "", std::chrono::seconds(1), "", "", "");
    for (const std::string id : {"12345678901234567890", "9007199254740993", "1.0", "1e2", "-0",
                                 R"("\u0041\/")", R"({"k":[1, 2.50]})"}) {
        for (const char* method : {"ping", "nope", "tools/call"}) {
            const auto out = server.handleLine(R"({"jsonrpc":"2.0","id":)" + id + R"(,"method":")" +
                                               method + R"(","params":{"name":"nope"}})");
            ASSERT_EQ(out.size(), 1u) << id;
            EXPECT_EQ(wire::jsonMemberText(out[0], "id"), id) << out[0];
        }
        const auto batch = server.handleLine(R"([{"id":)" + id + R"(,"method":"ping"}, {"id" : )" +
                                             id + R"(, "id":7,"method":"ping"}])");
        ASSERT_EQ(batch.size(), 2u) << id;
        EXPECT_EQ(batch[0], R"({"id":)" + id + R"(,"jsonrpc":"2.0","result":{}})");
        EXPECT_EQ(batch[1], R"({"id":7,"jsonrpc":"2.0","result":{}})");
    }
}

TEST(McpServer, ForwardedParamsAndRepliesKeepEveryByte) {
    TempDir dir;
    RunningRelay relay(host::Config{dir.path, ""});
    FakeExtension extension(relay);
    const std::string result =
        R"({"n":12345678901234567890, "d":2.2222222222222223e+42,"s":"<\u00e9>"})";
    extension.textResult = [&](const json::object& request) -> std::optional<std::string> {
        if (request.at("method") == json::value("attach")) {
            return std::nullopt;
        }
        return result;
    };
    extension.start();
    McpServer server("", dir.path, std::chrono::seconds(10), "", "", "");
    const std::string ids = R"(,"session_id":"torvane-mcp","turn_id":)" +
                            wire::quoteJsonString(server.runner().turnID) + "}";
    const std::string reply =
        R"({"id":"cli-1","jsonrpc":"2.0","result":)" + wire::compactJsonText(result) + "}";
    struct Case {
        std::string arguments;
        std::string forwarded; // what the extension receives last
    };
    const Case cases[] = {
        {R"({"name":"call","arguments":{"method":"anything","params":{"big":9007199254740993,)"
         R"( "d":2.2222222222222223e+42,"session_id":"mine"}}})",
         R"({"id":"host:1","jsonrpc":"2.0","method":"anything","params":{)"
         R"("big":9007199254740993, "d":2.2222222222222223e+42,"session_id":"torvane-mcp",)"
         R"("turn_id":)" +
             wire::quoteJsonString(server.runner().turnID) + "}}"},
        {R"({"name":"cdp","arguments":{"tab_id":3,"method":"Runtime.evaluate",)"
         R"("params":{"n":9007199254740993}}})",
         R"({"id":"host:3","jsonrpc":"2.0","method":"executeCdp","params":{"commandParams":)"
         R"({"n":9007199254740993},"method":"Runtime.evaluate","target":{"tabId":3})" +
             ids + "}"},
        {R"({"name":"tabs","arguments":{}})",
         R"({"id":"host:4","jsonrpc":"2.0","method":"getTabs","params":{)" + ids.substr(1) + "}"},
        {R"({"name":"finalize_tabs","arguments":{"keep":[{"tabId":9007199254740993}]}})",
         R"({"id":"host:5","jsonrpc":"2.0","method":"finalizeTabs","params":{"keep":)"
         R"([{"tabId":9007199254740993}])" +
             ids + "}"},
    };
    for (const auto& c : cases) {
        const auto out = server.handleLine(R"({"jsonrpc":"2.0","id":9007199254740993,)"
                                           R"("method":"tools/call","params":)" +
                                           c.arguments + "}");
        ASSERT_EQ(out.size(), 1u);
        {
            // The relay's notice that the server's connection left may come after it.
            std::lock_guard lock(extension.seenMutex);
            EXPECT_NE(std::find(extension.seenText.begin(), extension.seenText.end(), c.forwarded),
                      extension.seenText.end())
                << c.forwarded;
        }
        EXPECT_EQ(out[0], R"({"id":9007199254740993,"jsonrpc":"2.0","result":{"content":[)"
                          R"({"text":)" +
                              wire::quoteJsonString(reply) +
                              R"(,"type":"text"}],"isError":false,"structuredContent":)" + reply +
                              "}}")
            << c.arguments;
    }
}
