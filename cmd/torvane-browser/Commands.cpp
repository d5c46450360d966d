#include "cmd/torvane-browser/Commands.h"

#include "internal/host/ActiveSocketRecord.h"
#include "internal/host/Logger.h"
#include "internal/host/Relay.h"
#include "internal/wire/Error.h"

#include <CLI/CLI.hpp>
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
