#include "cmd/torvane-browser/Commands.h"

#include "cmd/torvane-browser/ActionPlan.h"
#include "cmd/torvane-browser/BackendClient.h"
#include "cmd/torvane-browser/BrowserProfiles.h"
#include "cmd/torvane-browser/McpServer.h"
#include "internal/host/ActiveSocketRecord.h"
#include "internal/host/Logger.h"
#include "internal/host/Relay.h"
#include "internal/wire/Error.h"

#include <CLI/CLI.hpp>
#include <iostream>
#include <ostream>

namespace torvane::browser {

using wire::Error;

void runHost(const std::string& socketDir, const std::string& socketPath) {
    host::Logger logger(2, host::LogLevel::Info);
    host::Relay relay(host::Config{socketDir, socketPath}, logger, 0, 1);
    relay.serve();
}

namespace {

CLI::App* newHostCommand(CLI::App& root) {
    auto* cmd = root.add_subcommand("host", "Run the native messaging host relay");
    auto dir = std::make_shared<std::string>(host::kDefaultSocketDir);
    auto path = std::make_shared<std::string>();
    cmd->add_option("--socket-dir", *dir, "directory for SDK Unix sockets")->capture_default_str();
    cmd->add_option("--socket-path", *path, "explicit SDK Unix socket path");
    cmd->callback([dir, path] { runHost(*dir, *path); });
    return cmd;
}

CLI::App* newRunCommand(CLI::App& root, CommandIO io) {
    auto* cmd = root.add_subcommand("run", "Run a line-oriented browser action plan");
    cmd->footer(
        "An action plan is not a general programming language: each non-empty, non-comment line "
        "is one supported browser action. All actions share one browser session and one turn, "
        "and open-tab or claim-tab sets the default tab for later tab-scoped actions.\n\n"
        "Example:\n"
        "  name-session \"Docs scan\"\n"
        "  open-tab https://example.com/docs\n"
        "  wait-load domcontentloaded\n"
        "  page-info\n"
        "  finalize-tabs []");
    auto options = std::make_shared<SocketOptions>();
    auto command = std::make_shared<std::string>();
    auto file = std::make_shared<std::string>();
    addSocketFlags(*cmd, *options);
    cmd->add_option("-c,--command", *command, "line-oriented action plan");
    cmd->add_option("--file", *file, "file containing a line-oriented action plan");
    cmd->callback([io, options, command, file] {
        if (!command->empty() && !file->empty()) {
            throw wire::Error("run accepts either --command or --file, not both");
        }
        std::string plan = *command;
        if (!file->empty()) {
            auto text = readFileIfPossible(*file);
            if (!text) {
                throw wire::systemError("open " + *file,
                                        std::error_code(errno, std::generic_category()));
            }
            plan = *text;
        }
        if (trimSpace(plan).empty()) {
            throw wire::Error("run requires --command or --file");
        }
        auto runner = newActionRunner(options->socketPath, options->socketDir, options->timeout,
                                      options->sessionID, options->browser, options->profile);
        const auto output = runActionPlan(runner, plan);
        writeJSONTo(io.out, output.toJson(), 2);
    });
    return cmd;
}

CLI::App* newMCPCommand(CLI::App& root, CommandIO io) {
    auto* cmd = root.add_subcommand("mcp", "Run an MCP stdio server for Torvane Browser");
    cmd->footer(
        "Run an MCP stdio server for Torvane Browser.\n\n"
        "The server exposes browser tools over newline-delimited JSON-RPC on stdin/stdout.\n"
        "It is intended for agent runtimes that can launch local MCP servers, for example\n"
        "with the command \"torvane-browser mcp\".");
    auto options = std::make_shared<SocketOptions>();
    addSocketFlags(*cmd, *options, "torvane-mcp");
    cmd->callback([io, options] {
        McpServer server(options->socketPath, options->socketDir, options->timeout,
                         options->sessionID, options->browser, options->profile);
        server.serve(std::cin, io.out);
    });
    return cmd;
}

CLI::App* newVersionCommand(CLI::App& root, CommandIO io) {
    auto* cmd = root.add_subcommand("version", "Print version");
    cmd->callback([io] { io.out << kVersion << "\n"; });
    return cmd;
}

} // namespace

std::unique_ptr<CLI::App> newRootCommand(CommandIO io) {
    auto root =
        std::make_unique<CLI::App>("Torvane Browser native host and CLI", "torvane-browser");
    root->require_subcommand(0, 1);
    auto showVersion = std::make_shared<bool>(false);
    root->add_flag("-v,--version", *showVersion, "print version");
    newHostCommand(*root);
    newRunCommand(*root, io);
    newMCPCommand(*root, io);
    newVersionCommand(*root, io);
    root->callback([io, showVersion, r = root.get()] {
        if (*showVersion) {
            io.out << kVersion << "\n";
            return;
        }
        if (r->get_subcommands().empty()) {
            io.out << kVersion << "\n";
        }
    });
    return root;
}

void run(const std::vector<std::string>& args, CommandIO io) {
    for (const auto& a : args) {
        if (a.rfind("chrome-extension://", 0) == 0) {
            runHost(host::kDefaultSocketDir, "");
            return;
        }
    }
    auto root = newRootCommand(io);
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        root->parse(reversed);
    } catch (const CLI::CallForHelp&) {
        io.out << root->help();
    } catch (const CLI::CallForAllHelp&) {
        io.out << root->help("", CLI::AppFormatMode::All);
    } catch (const CLI::ParseError& e) {
        throw Error(e.what());
    }
}

} // namespace torvane::browser
