// The command line's decisions: arguments into commands, every refusal with its message and
// help, the help texts, the agent's socket name and the proxy decision; and the call runner's
// readers of inline and file JSON.

#include "KinestoKit/program/KinestoCallRunner.h"

#include <boost/json.hpp>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace kinesto;
using namespace kinesto::KinestoCLICommand;
namespace json = boost::json;

namespace {

KinestoCommand parse(std::vector<std::string> args) {
    return parseKinestoCLI(args);
}

void expectRefused(const std::function<void()>& run, const std::string& message,
                   const std::optional<std::string>& help, const std::string& what) {
    try {
        run();
        ADD_FAILURE() << what << ": accepted, expected " << message;
    } catch (const KinestoCLIError& e) {
        EXPECT_EQ(e.message(), message) << what;
        EXPECT_EQ(e.helpCommand(), help) << what;
        EXPECT_EQ(e.errorDescription(), message + "\n\n" + kinestoHelpText(help)) << what;
    }
}

SnapshotTextLimit limit(std::optional<int> n) {
    return SnapshotTextLimit(n);
}

} // namespace

TEST(KinestoCLITest, ArgumentsBecomeCommands) {
    struct Case {
        std::vector<std::string> args;
        KinestoCommand command;
    };
    const std::vector<Case> cases = {
        {{}, LaunchOnboarding{}},
        {{"help"}, Help{}},
        {{"--help", "call"}, Help{"call"}},
        {{"-h", "nonsense"}, Help{"nonsense"}},
        {{"version"}, Version{}},
        {{"-v"}, Version{}},
        {{"--version"}, Version{}},
        {{"mcp"}, Mcp{}},
        {{"mcp", "--help"}, Help{"mcp"}},
        {{"doctor"}, Doctor{}},
        {{"list-apps", "-h"}, Help{"list-apps"}},
        {{"call", "--help"}, Help{"call"}},
        {{"call", "list_apps"}, Call{KinestoSingleCall{"list_apps", std::nullopt, std::nullopt}}},
        {{"call", "click", "--args", "{}", "--args", "{\"a\":1}"},
         Call{KinestoSingleCall{"click", "{\"a\":1}", std::nullopt}}},
        {{"call", "--args", "--calls", "click"},
         Call{KinestoSingleCall{"click", "--calls", std::nullopt}}},
        {{"call", "--args-file", "-", "t"}, Call{KinestoSingleCall{"t", std::nullopt, "-"}}},
        {{"call", "--calls", "[]"}, Call{KinestoCallSequence{"[]", std::nullopt, 1.0}}},
        {{"call", "--calls-file", "f.json", "--sleep", "0"},
         Call{KinestoCallSequence{std::nullopt, "f.json", 0.0}}},
        {{"call", "--sleep", "+0.5", "--calls", "[]"},
         Call{KinestoCallSequence{"[]", std::nullopt, 0.5}}},
        {{"turn-ended"}, TurnEnded{}},
        {{"turn-ended", "--help"}, Help{"turn-ended"}},
        {{"turn-ended", "--previous-notify", "--x", "{\"p\":1}"}, TurnEnded{"{\"p\":1}"}},
        {{"snapshot", "--help"}, Help{"snapshot"}},
        {{"snapshot", "Notes"}, Snapshot{"Notes", limit(500), {1200, 64}}},
        {{"snapshot", "--text-limit", "MAX", "Notes"},
         Snapshot{"Notes", limit(std::nullopt), {1200, 64}}},
        {{"snapshot", "--max-tree-depth", "3", "Notes"}, Snapshot{"Notes", limit(500), {1200, 3}}},
        {{"snapshot", "--text-limit", "+5", "--max-tree-nodes", "05", "App"},
         Snapshot{"App", limit(5), {5, 64}}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        auto& c = cases[i];
        EXPECT_EQ(parse(c.args), c.command) << "case " << i;
    }
}

TEST(KinestoCLITest, BadArgumentsAreRefusedWithTheirHelp) {
    using Args = std::vector<std::string>;
    struct Case {
        Args args;
        std::string message;
        std::optional<std::string> help;
    };
    const std::vector<Case> cases = {
        {{"help", "a", "b"}, "help accepts at most one command", std::nullopt},
        {{"version", "x"}, "version does not accept any arguments", std::nullopt},
        {{"--frobnicate"}, "Unknown option: --frobnicate", std::nullopt},
        {{"frobnicate"}, "Unknown command: frobnicate", std::nullopt},
        {{"mcp", "--help", "x"}, "mcp does not accept any arguments", "mcp"},
        {{"doctor", "x"}, "doctor does not accept any arguments", "doctor"},
        {{"list-apps", "--verbose"}, "list-apps does not accept any arguments", "list-apps"},
        {{"call"}, "call requires a tool name or --calls/--calls-file", "call"},
        {{"call", "--sleep", "1"},
         "--sleep is only supported with --calls or --calls-file",
         "call"},
        {{"call", "t", "--help"}, "call help must be requested as `kinesto call --help`", "call"},
        {{"call", "t", "--args", "{}", "--args-file", "f"},
         "Use either --args or --args-file, not both",
         "call"},
        {{"call", "t", "--sleep", "1"},
         "--sleep is only supported with --calls or --calls-file",
         "call"},
        {{"call", "--calls", "[]", "--sleep", "-1"},
         "--sleep requires a non-negative number of seconds",
         "call"},
        {{"call", "--calls", "[]", "--sleep", "inf"},
         "--sleep requires a non-negative number of seconds",
         "call"},
        {{"call", "--calls", "[]", "--sleep", "1s"},
         "--sleep requires a non-negative number of seconds",
         "call"},
        {{"call", "--calls", "[]", "--sleep"}, "--sleep requires a value", "call"},
        {{"call", "t", "--calls", "[]"},
         "call sequence does not accept a tool name, --args, or --args-file",
         "call"},
        {{"call", "--calls-file", "f", "--calls", "[]"},
         "Use either --calls or --calls-file, not both",
         "call"},
        {{"call", "t", "--args"}, "--args requires a value", "call"},
        {{"call", "t", "--args-file"}, "--args-file requires a value", "call"},
        {{"call", "--calls"}, "--calls requires a value", "call"},
        {{"call", "--calls-file"}, "--calls-file requires a value", "call"},
        {{"call", "t", "--verbose"}, "Unknown call option: --verbose", "call"},
        {{"call", "a", "b"}, "call accepts at most one tool name", "call"},
        {{"turn-ended", "--previous-notify"}, "--previous-notify requires a value", "turn-ended"},
        {{"turn-ended", "a", "--help"},
         "turn-ended help must be requested as `kinesto turn-ended --help`",
         "turn-ended"},
        {{"turn-ended", "-x"}, "Unknown turn-ended option: -x", "turn-ended"},
        {{"turn-ended", "a", "b"}, "turn-ended accepts at most one payload argument", "turn-ended"},
        {{"snapshot"}, "snapshot requires an app name or desktop-entry id", "snapshot"},
        {{"snapshot", "--text-limit", "3"},
         "snapshot requires an app name or desktop-entry id",
         "snapshot"},
        {{"snapshot", "--text-limit"},
         "--text-limit requires a positive integer or max value",
         "snapshot"},
        {{"snapshot", "--text-limit", "0", "A"},
         "--text-limit must be a positive integer or max",
         "snapshot"},
        {{"snapshot", "--max-tree-nodes", "-3", "A"},
         "--max-tree-nodes must be a positive integer",
         "snapshot"},
        {{"snapshot", "--max-tree-depth", " 3", "A"},
         "--max-tree-depth must be a positive integer",
         "snapshot"},
        {{"snapshot", "--max-tree-depth", "99999999999999999999", "A"},
         "--max-tree-depth must be a positive integer",
         "snapshot"},
        {{"snapshot", "A", "--max-tree-nodes"},
         "--max-tree-nodes requires a positive integer value",
         "snapshot"},
        {{"snapshot", "A", "--max-tree-depth"},
         "--max-tree-depth requires a positive integer value",
         "snapshot"},
        {{"snapshot", "A", "-h"},
         "snapshot help must be requested as `kinesto snapshot --help`",
         "snapshot"},
        {{"snapshot", "A", "-x-app-"}, "Unknown snapshot option: -x-app-", "snapshot"},
        {{"snapshot", "A", "B"}, "snapshot accepts exactly one <app> argument", "snapshot"},
    };
    for (auto& c : cases) {
        std::string what;
        for (auto& a : c.args) {
            what += a + " ";
        }
        expectRefused([&] { parse(c.args); }, c.message, c.help, what);
    }
}

TEST(KinestoCLITest, HelpTextsAndVersion) {
    auto general = kinestoHelpText(std::nullopt);
    EXPECT_EQ(general.substr(0, 37), "Kinesto\n\nUsage:\n  kinesto [command] [");
    const std::string last = "\n  Use `kinesto help <command>` for command-specific help.";
    EXPECT_EQ(general.substr(general.size() - last.size()), last);
    EXPECT_EQ(kinestoHelpText("mcp"), "Usage:\n  kinesto mcp\n\nStart the stdio MCP server.");
    EXPECT_EQ(kinestoHelpText("bogus"), "Unknown help topic: bogus\n\n" + general);
    auto call = kinestoHelpText("call");
    EXPECT_NE(call.find("Sequence runs sleep 1s between successful operations by default."),
              std::string::npos);
    EXPECT_EQ(call.back(), '.');
    for (std::string topic : {"doctor", "list-apps", "snapshot", "turn-ended", "version", "help"}) {
        auto text = kinestoHelpText(topic);
        EXPECT_EQ(text.rfind("Usage:\n  kinesto " + topic, 0), 0u) << topic;
        EXPECT_NE(text.back(), '\n') << topic;
    }
    EXPECT_EQ(formatKinestoDelay(1.0), "1s");
    EXPECT_EQ(formatKinestoDelay(0.5), "0.5s");
    EXPECT_EQ(formatKinestoDelay(12.0), "12s");
    EXPECT_EQ(kinestoVersion, "0.3.6");
}

TEST(KinestoCLITest, TheAgentSocketNameAndTheProxyDecision) {
    EXPECT_EQ(kinestoAppAgentSocketFileName(std::nullopt), "kinesto-agent.sock");
    EXPECT_EQ(kinestoAppAgentSocketFileName(" \n\t"), "kinesto-agent.sock");
    // SHA-256("abc") begins ba7816bf8f01cfea.
    EXPECT_EQ(kinestoAppAgentSocketFileName("abc"), "kinesto-agent-ba7816bf8f01cfea.sock");
    EXPECT_EQ(kinestoAppAgentSocketFileName("  abc\n"), "kinesto-agent-ba7816bf8f01cfea.sock");

    const std::vector<std::pair<KinestoCommand, bool>> table = {
        {Snapshot{"A", limit(500), {}}, true},
        {Call{KinestoSingleCall{"t", {}, {}}}, true},
        {Mcp{}, true},
        {Doctor{}, true},
        {ListApps{}, true},
        {TurnEnded{}, false},
        {Help{}, false},
        {Version{}, false},
    };
    for (auto& [command, forwarded] : table) {
        EXPECT_EQ(shouldUseAppAgentProxy(command, false, true, false), forwarded);
        EXPECT_FALSE(shouldUseAppAgentProxy(command, true, true, false));
        EXPECT_FALSE(shouldUseAppAgentProxy(command, false, false, false));
    }
    EXPECT_TRUE(shouldUseAppAgentProxy(LaunchOnboarding{}, false, true, false));
    EXPECT_FALSE(shouldUseAppAgentProxy(LaunchOnboarding{}, false, true, true));
}

TEST(KinestoCallReadersTest, ArgumentsAndCallListsAreReadAndChecked) {
    EXPECT_EQ(readKinestoToolArguments(std::nullopt, std::nullopt), json::object{});
    EXPECT_EQ(readKinestoToolArguments("{\"app\":\"Notes\"}", std::nullopt),
              json::parse("{\"app\":\"Notes\"}").get_object());
    auto calls = readKinestoCallSequence(
        R"([{"name":"list_apps"},{"tool":"click","arguments":{}},{"tool":"x","args":{"a":1},"arguments":5}])",
        std::nullopt);
    EXPECT_EQ(calls,
              (std::vector<KinestoCallSpec>{
                  {"list_apps", {}}, {"click", {}}, {"x", json::parse("{\"a\":1}").get_object()}}));
    EXPECT_TRUE(readKinestoCallSequence("[]", std::nullopt).empty());

    char folderName[] = "/tmp/call-readers-XXXXXX";
    std::filesystem::path folder = ::mkdtemp(folderName);
    std::ofstream(folder / "args.json") << "{\"key\": \"Return\"}";
    std::ofstream(folder / "list.json") << "[1]";
    EXPECT_EQ(readKinestoToolArguments(std::nullopt, (folder / "args.json").string()),
              json::parse("{\"key\":\"Return\"}").get_object());
    const auto missing = (folder / "absent.json").string();

    struct Case {
        std::function<void()> read;
        std::string message;
    };
    const std::vector<Case> cases = {
        {[&] { readKinestoToolArguments("{}", "f"); },
         "Use either inline JSON or a JSON file, not both"},
        {[&] { readKinestoToolArguments(std::nullopt, missing); },
         "Unable to read JSON file " + missing + ": No such file or directory"},
        {[&] { readKinestoToolArguments(std::nullopt, folder.string()); },
         "Unable to read JSON file " + folder.string() + ": Is a directory"},
        {[&] { readKinestoToolArguments("{\"a\":", std::nullopt); },
         "Invalid JSON input: " +
             [] {
                 boost::system::error_code ec;
                 json::parse("{\"a\":", ec);
                 return ec.message();
             }()},
        {[&] { readKinestoToolArguments("5", std::nullopt); },
         "Invalid JSON input: the top level is not an object or an array"},
        {[&] { readKinestoToolArguments("{\"a\":\"\xff\"}", std::nullopt); },
         "JSON input must be UTF-8 text"},
        {[&] { readKinestoToolArguments("[]", std::nullopt); }, "--args must be a JSON object"},
        {[&] { readKinestoToolArguments(std::nullopt, (folder / "list.json").string()); },
         "--args must be a JSON object"},
        {[&] { readKinestoCallSequence(std::nullopt, std::nullopt); },
         "call sequence requires --calls or --calls-file"},
        {[&] { readKinestoCallSequence("{}", std::nullopt); }, "--calls must be a JSON array"},
        {[&] { readKinestoCallSequence(std::nullopt, (folder / "args.json").string()); },
         "--calls must be a JSON array"},
        {[&] { readKinestoCallSequence("[5]", std::nullopt); },
         "call sequence item #1 must be a JSON object"},
        {[&] {
             readKinestoCallSequence(R"([{"tool":"a"},{"tool":5,"name":"list_apps"}])",
                                     std::nullopt);
         },
         "call sequence item #2 requires a non-empty tool"},
        {[&] { readKinestoCallSequence(R"([{"tool":""}])", std::nullopt); },
         "call sequence item #1 requires a non-empty tool"},
        {[&] { readKinestoCallSequence(R"([{"tool":"click","args":null}])", std::nullopt); },
         "call sequence item #1 args must be a JSON object"},
        {[&] {
             readKinestoCallSequence(
                 R"([{"tool":"a"},{"tool":"b"},{"tool":"c"},{"tool":"d"},{"tool":"e","arguments":[]}])",
                 std::nullopt);
         },
         "call sequence item #5 args must be a JSON object"},
    };
    for (auto& c : cases) {
        expectRefused(c.read, c.message, "call", c.message);
    }
    std::filesystem::remove_all(folder);
}

TEST(KinestoCallReadersTest, OutputIsIndentedWithSlashesAsTheyAre) {
    KinestoCallOutput output{
        json::parse(R"({"content":[{"type":"text","text":"a/b"}],"isError":false,"e":{},"l":[]})"),
        false};
    EXPECT_EQ(output.jsonText(), "{\n"
                                 "  \"content\" : [\n"
                                 "    {\n"
                                 "      \"type\" : \"text\",\n"
                                 "      \"text\" : \"a/b\"\n"
                                 "    }\n"
                                 "  ],\n"
                                 "  \"isError\" : false,\n"
                                 "  \"e\" : {},\n"
                                 "  \"l\" : []\n"
                                 "}");
}
