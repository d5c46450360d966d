// The help command, the help flag and the shell completion scripts, through the real program;
// the bash and fish scripts are run in those shells.

#include "cmd/torvane-browser/Commands.h"
#include "tests/internal/host/Child.h"

#include <CLI/CLI.hpp>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using namespace torvane;
using namespace torvane::browser;
using torvane::testing::Finished;
using torvane::testing::runProgram;
using torvane::testing::runToEnd;
using torvane::testing::TempDir;

namespace {

// The names of the root's commands, in order.
std::vector<std::string> commandNames() {
    std::ostringstream out, err;
    const auto root = newRootCommand({out, err});
    std::vector<std::string> names;
    for (const auto* sub : root->get_subcommands([](const CLI::App*) { return true; })) {
        names.push_back(sub->get_name());
    }
    return names;
}

std::string joined(const std::vector<std::string>& words) {
    std::string out;
    for (const auto& w : words) {
        out += (out.empty() ? "" : " ") + w;
    }
    return out;
}

// Writes the completion script of a shell into the folder and returns its path.
std::string scriptFile(const TempDir& dir, const std::string& shell) {
    const auto r = runProgram({"completion", shell});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string path = dir.path + "/completion." + shell;
    std::ofstream(path) << r.out;
    return path;
}

} // namespace

TEST(Help, HelpCommandAndHelpFlagPrintTheSameText) {
    const std::string mcpLong =
        "Run an MCP stdio server for Torvane Browser.\n"
        "\n"
        "The server exposes browser tools over newline-delimited JSON-RPC on stdin/stdout.\n"
        "It is intended for agent runtimes that can launch local MCP servers, for example\n"
        "with the command \"torvane-browser mcp\".\n"
        "\n"
        "Usage: torvane-browser mcp [OPTIONS]\n";
    struct Case {
        std::vector<std::string> command;
        std::vector<std::string> pieces; // in this order in the text
    };
    const Case cases[] = {
        {{"mcp"}, {mcpLong, "--session-id TEXT=torvane-mcp"}},
        {{"run"},
         {"Run a line-oriented browser action plan.\n\nAn action plan is not a general "
          "programming language",
          "one supported browser action", "one turn", "open-tab or claim-tab sets the default",
          "Example:\n  name-session \"Docs scan\"\n  open-tab https://example.com/docs\n"
          "  wait-load domcontentloaded\n  page-info\n  finalize-tabs []\n\n"
          "Usage: torvane-browser run [OPTIONS]\n",
          "-c,--command TEXT"}},
        {{"upload-file"},
         {"Upload local files through a file input, file chooser, or drop zone.\n\n",
          "a file input, a label for one, or an\nelement that opens a file chooser when clicked "
          "(which is then clicked)",
          "--drop the files are dropped onto the element instead.\n\nUsage: torvane-browser "
          "upload-file [OPTIONS]\n"}},
        {{"ping"}, {"Ping the browser backend\nUsage: torvane-browser ping [OPTIONS]\n"}},
        {{"completion", "fish"},
         {"Print the completion script for fish.\n\n",
          "  torvane-browser completion fish | source\n",
          "Usage: torvane-browser completion fish [OPTIONS]\n"}},
        {{},
         {"Torvane Browser native host and CLI\nUsage: torvane-browser [OPTIONS] [SUBCOMMAND]\n",
          "  completion                  Print a shell completion script\n"
          "  help                        Help about any command\n"}},
    };
    for (const auto& c : cases) {
        const std::string name = c.command.empty() ? "(root)" : joined(c.command);
        auto helpArgs = c.command;
        helpArgs.insert(helpArgs.begin(), "help");
        const auto viaCommand = runProgram(helpArgs);
        EXPECT_EQ(viaCommand.status, 0) << name << ": " << viaCommand.err;
        EXPECT_EQ(viaCommand.err, "") << name;
        std::size_t at = 0;
        for (const auto& piece : c.pieces) {
            const auto found = viaCommand.out.find(piece, at);
            EXPECT_NE(found, std::string::npos) << name << " lacks " << piece << " in\n"
                                                << viaCommand.out;
            at = found == std::string::npos ? at : found + piece.size();
        }
        EXPECT_EQ(viaCommand.out.find(c.pieces.front()), 0u) << name;
        for (const char* flag : {"--help", "-h"}) {
            auto flagArgs = c.command;
            flagArgs.push_back(flag);
            const auto viaFlag = runProgram(flagArgs);
            EXPECT_EQ(viaFlag.status, 0) << name << " " << flag;
            EXPECT_EQ(viaFlag.out, viaCommand.out) << name << " " << flag;
        }
    }

    // A group without its subcommand explains itself.
    const auto group = runProgram({"completion"});
    const auto help = runProgram({"help", "completion"});
    EXPECT_EQ(group.status, 0) << group.err;
    EXPECT_EQ(help.status, 0) << help.err;
    EXPECT_EQ(group.out, help.out);

    struct Bad {
        std::vector<std::string> args;
        std::string error;
    };
    const Bad bad[] = {
        {{"help", "nope"}, "unknown help topic \"nope\""},
        {{"help", "completion", "tcsh"}, "unknown help topic \"completion tcsh\""},
        {{"completion", "tcsh"}, "The following argument was not expected: tcsh"},
    };
    for (const auto& b : bad) {
        const auto r = runProgram(b.args);
        EXPECT_EQ(r.status, 1) << joined(b.args);
        EXPECT_EQ(r.out, "") << joined(b.args);
        EXPECT_EQ(r.err, b.error + "\n") << joined(b.args);
    }
}

TEST(Completion, BashCompletesCommandsFlagsAndSubcommands) {
    TempDir dir;
    const std::string script = scriptFile(dir, "bash");
    struct Case {
        std::vector<std::string> words; // the last one is being completed
        std::string offered;
    };
    const Case cases[] = {
        {{""}, joined(commandNames())},
        {{"mc"}, "mcp"},
        {{"-"}, "-h --help -v --version"},
        {{"mcp", "--so"}, "--socket --socket-dir"},
        {{"mcp", "--socket-dir", "/tmp", "--ti"}, "--timeout"},
        {{"run", "-c", "page-info", "--f"}, "--file"},
        {{"move-mouse", "--w"}, "--wait"},
        {{"completion", ""}, "bash zsh fish powershell"},
        {{"completion", "bash", "-"}, "-h --help"},
        {{"help", "c"}, "call claim-tab cdp completion"},
        // Nothing but paths where a value goes, and nothing after a command's last word.
        {{"mcp", "--socket-dir", ""}, ""},
        {{"mcp", "--socket-dir", "=", ""}, ""},
        {{"help", "mcp", ""}, ""},
        {{"ping", "extra", ""}, ""},
        {{"setup", "--no-open", "--b"}, "--browser"},
    };
    std::string probe = "source '" + script + "'\n";
    for (const auto& c : cases) {
        std::string words = "torvane-browser";
        for (const auto& w : c.words) {
            words += " '" + w + "'";
        }
        probe += "COMP_WORDS=(" + words + "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); " +
                 "COMPREPLY=(); __torvane_browser; echo \"${COMPREPLY[*]}\"\n";
    }
    const auto r = runToEnd("/bin/bash", {"--norc", "-c", probe});
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    for (const auto& c : cases) {
        std::string line;
        std::getline(lines, line);
        EXPECT_EQ(line, c.offered) << joined(c.words);
    }
}

TEST(Completion, FishCompletesCommandsFlagsAndSubcommands) {
    TempDir dir;
    const std::string script = scriptFile(dir, "fish");
    struct Case {
        std::string line;
        std::vector<std::string> offered; // each with its description
    };
    const Case cases[] = {
        {"torvane-browser mc", {"mcp\tRun an MCP stdio server for Torvane Browser"}},
        {"torvane-browser mcp --socket-",
         {"--socket-dir\tdirectory containing active socket "
          "registry"}},
        {"torvane-browser completion p",
         {"powershell\tPrint the completion script for PowerShell"}},
        {"torvane-browser help ma", {"manifest\tPrint a Chrome native messaging host manifest"}},
        {"torvane-browser help mcp ", {}},
        {"torvane-browser run -c page-info --fi",
         {"--file\tfile containing a line-oriented action plan"}},
        {"torvane-browser profiles --j", {"--json\temit JSON instead of a human-readable table"}},
    };
    for (const auto& c : cases) {
        const auto r =
            runToEnd("/usr/bin/fish",
                     {"--no-config", "-c", "source '" + script + "'; complete -C'" + c.line + "'"});
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<std::string> got;
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);) {
            got.push_back(line);
        }
        EXPECT_EQ(got, c.offered) << c.line;
    }
    // Every command is offered first.
    const auto all =
        runToEnd("/usr/bin/fish",
                 {"--no-config", "-c", "source '" + script + "'; complete -C'torvane-browser '"});
    EXPECT_EQ(all.status, 0) << all.err;
    for (const auto& name : commandNames()) {
        EXPECT_NE(all.out.find(name + "\t"), std::string::npos) << name;
    }
}

TEST(Completion, ZshAndPowerShellScriptsCoverTheTree) {
    TempDir dir;
    const std::string zsh = scriptFile(dir, "zsh");
    const auto checked = runToEnd("/usr/bin/zsh", {"-n", zsh});
    EXPECT_EQ(checked.status, 0) << checked.err;
    const auto zshRun = runProgram({"completion", "zsh"});
    const auto psRun = runProgram({"completion", "powershell"});
    EXPECT_EQ(zshRun.status, 0) << zshRun.err;
    EXPECT_EQ(psRun.status, 0) << psRun.err;
    const auto& zshText = zshRun.out;
    const auto& ps = psRun.out;
    EXPECT_TRUE(zshText.starts_with("#compdef torvane-browser\n"));
    EXPECT_NE(ps.find("Register-ArgumentCompleter -Native -CommandName 'torvane-browser'"),
              std::string::npos);
    for (const auto& name : commandNames()) {
        // zsh: offered with its description and handed to its own function; PowerShell: a
        // node of its own.
        EXPECT_NE(zshText.find("\n            '" + name + ":"), std::string::npos) << name;
        EXPECT_NE(zshText.find("        " + name + ") _torvane-browser_" + name + " ;;"),
                  std::string::npos)
            << name;
        EXPECT_NE(zshText.find("\n_torvane-browser_" + name + "() {"), std::string::npos) << name;
        EXPECT_NE(ps.find("\n        '" + name + "' = @{"), std::string::npos) << name;
    }
    // Flags that take a value complete paths; brackets and colons in help texts are escaped.
    EXPECT_NE(zshText.find("'--socket-dir=[directory containing active socket registry]"
                           ":socket-dir:_files'"),
              std::string::npos);
    EXPECT_NE(zshText.find(R"(for example \[{"tabId"\:123,"status"\:"handoff"}\]]:keep:_files')"),
              std::string::npos);
    EXPECT_NE(zshText.find("'*--file=[file path to upload"), std::string::npos);
    EXPECT_NE(ps.find("Valued = @('--socket', '--socket-dir', '--timeout', '--session-id', "
                      "'--browser', '--profile', '-c', '--command', '--file')"),
              std::string::npos);
    EXPECT_NE(ps.find("'completion/powershell' = @{"), std::string::npos);
}
