#include "cmd/torvane-browser/Commands.h"

#include "cmd/torvane-browser/ActionPlan.h"
#include "cmd/torvane-browser/BackendClient.h"
#include "cmd/torvane-browser/BrowserProfiles.h"
#include "cmd/torvane-browser/Completion.h"
#include "cmd/torvane-browser/McpServer.h"
#include "cmd/torvane-browser/ProfilesCommand.h"
#include "cmd/torvane-browser/Setup.h"
#include "cmd/torvane-browser/Upload.h"
#include "internal/host/ActiveSocketRecord.h"
#include "internal/host/Logger.h"
#include "internal/host/Relay.h"
#include "internal/wire/Error.h"

#include <CLI/CLI.hpp>
#include <iostream>
#include <map>
#include <ostream>

namespace torvane::browser {

using wire::Error;

void runHost(const std::string& socketDir, const std::string& socketPath) {
    host::Logger logger(2, host::LogLevel::Info);
    host::Relay relay(host::Config{socketDir, socketPath}, logger, 0, 1);
    relay.serve();
}

namespace {

// Help for a command: its long help (its short help when it has none), then its usage, flags
// and subcommands. "X --help" and "help X" print the same text.
class CommandHelp : public CLI::Formatter {
public:
    void setLongHelp(const CLI::App* command, std::string text) {
        longHelp_[command] = std::move(text);
    }

    std::string make_description(const CLI::App* app) const override {
        const auto it = longHelp_.find(app);
        if (it == longHelp_.end()) {
            return CLI::Formatter::make_description(app);
        }
        return it->second + "\n\n";
    }

private:
    std::map<const CLI::App*, std::string> longHelp_;
};

void setLongHelp(CLI::App& command, std::string text) {
    if (auto* help = dynamic_cast<CommandHelp*>(command.get_formatter().get())) {
        help->setLongHelp(&command, std::move(text));
    }
}

std::string helpText(const CLI::App& command) {
    std::string path = command.get_name();
    for (const auto* p = command.get_parent(); p != nullptr; p = p->get_parent()) {
        path = p->get_name() + " " + path;
    }
    return command.get_formatter()->make_help(&command, path, CLI::AppFormatMode::Normal);
}

CLI::App* newHostCommand(CLI::App& root) {
    auto* cmd = root.add_subcommand("host", "Run the native messaging host relay");
    auto dir = std::make_shared<std::string>(host::kDefaultSocketDir);
    auto path = std::make_shared<std::string>();
    cmd->add_option("--socket-dir", *dir, "directory for SDK Unix sockets")->capture_default_str();
    cmd->add_option("--socket-path", *path, "explicit SDK Unix socket path");
    cmd->callback([dir, path] { runHost(*dir, *path); });
    return cmd;
}

// Sends one request and prints the whole reply. A reply that carries an error is printed too,
// but the command then fails with the backend's message, so scripts never mistake it for
// success.
void invokeAndWrite(CommandIO io, const SocketOptions& options, const std::string& method,
                    json::object params) {
    const auto reply = invokeWithOptions(options, method, std::move(params));
    writeJSONTo(io.out, reply);
    if (auto error = responseError(reply)) {
        throw *error;
    }
}

json::object decodeObjectFlag(const std::string& text, const std::string& prefix) {
    json::value v;
    try {
        v = wire::parseJson(text);
    } catch (const wire::Error& e) {
        if (prefix.empty()) {
            throw;
        }
        throw e.wrap(prefix);
    }
    if (v.is_null()) {
        return {};
    }
    if (!v.is_object()) {
        wire::Error e("cannot decode JSON " + wire::jsonKindName(v) + " as an object");
        if (prefix.empty()) {
            throw e;
        }
        throw e.wrap(prefix);
    }
    return v.get_object();
}

struct Backend {
    CLI::App* cmd;
    std::shared_ptr<SocketOptions> options;
};

Backend backendCommand(CLI::App& root, const char* name, const char* help) {
    auto* cmd = root.add_subcommand(name, help);
    auto options = std::make_shared<SocketOptions>();
    addSocketFlags(*cmd, *options);
    return {cmd, options};
}

void newSimpleRPCCommand(CLI::App& root, CommandIO io, const char* name, const char* help,
                         const char* method) {
    auto b = backendCommand(root, name, help);
    b.cmd->callback(
        [io, options = b.options, method] { invokeAndWrite(io, *options, method, {}); });
}

// The commands that check the connection say in the user's words when no host is running,
// instead of naming the registry file and the sockets that were tried.
void newConnectionCheckCommand(CLI::App& root, CommandIO io, const char* name, const char* help,
                               const char* method) {
    auto b = backendCommand(root, name, help);
    b.cmd->callback([io, options = b.options, method] {
        try {
            invokeAndWrite(io, *options, method, {});
        } catch (const wire::Error& e) {
            if (!e.is(wire::ErrorKind::NotConnected)) {
                throw;
            }
            throw wire::Error("no browser is connected: no Torvane Browser host is running in " +
                                  wire::quote(host::socketDirOrDefault(options->socketDir)) +
                                  "; open Chrome and make sure the Torvane Browser extension is "
                                  "enabled (`torvane-browser setup` installs it)",
                              wire::ErrorKind::NotConnected, e.code());
        }
    });
}

void newSetupCommand(CLI::App& root, CommandIO io) {
    auto* cmd = root.add_subcommand("setup", "Register Chrome integration for Torvane Browser");
    auto id = std::make_shared<std::string>(kStoreExtensionID);
    auto path = std::make_shared<std::string>();
    auto external = std::make_shared<std::string>();
    auto browser = std::make_shared<std::string>();
    auto noOpen = std::make_shared<bool>(false);
    cmd->add_option("--extension-id", *id, "Chrome extension id for allowed_origins")
        ->capture_default_str();
    cmd->add_option("--path", *path, "native host binary target for the stable host link");
    cmd->add_option("--external-extension-output", *external,
                    "Chrome external extension JSON output path");
    cmd->add_option("--browser", *browser,
                    "browser to register with Chrome Web Store setup (chrome, chrome-beta or "
                    "chromium); every installed one when empty");
    cmd->add_flag("--no-open", *noOpen,
                  "register Chrome integration without opening the Chrome Web Store page");
    cmd->callback([=] {
        const auto result = setupChrome(*id, *path, *external, *browser);
        const auto status = detectBrowserExtensionForBrowser(
            host::kDefaultSocketDir, std::chrono::milliseconds(700), *browser);
        bool opened = false;
        std::string openError;
        if (shouldOpenStoreSetup(status, *noOpen)) {
            try {
                openChromeWebStorePage(result.storePage);
                opened = true;
            } catch (const wire::Error& e) {
                openError = e.what();
            }
        }
        renderStoreSetupResult(io.out, result, opened, openError, status);
    });
}

void newManifestCommand(CLI::App& root, CommandIO io) {
    auto* cmd = root.add_subcommand("manifest", "Print a Chrome native messaging host manifest");
    auto id = std::make_shared<std::string>(kStoreExtensionID);
    auto path = std::make_shared<std::string>();
    cmd->add_option("--extension-id", *id, "Chrome extension id for allowed_origins")
        ->capture_default_str();
    cmd->add_option("--path", *path,
                    "native host path written to manifest; defaults to the stable host link");
    cmd->callback([=] { writeJSONTo(io.out, nativeManifest(*id, *path)); });
}

void newInstallManifestCommand(CLI::App& root, CommandIO io) {
    auto* cmd = root.add_subcommand("install-manifest",
                                    "Install the Chrome native messaging host manifest");
    auto id = std::make_shared<std::string>(kStoreExtensionID);
    auto path = std::make_shared<std::string>();
    auto output = std::make_shared<std::string>();
    auto browser = std::make_shared<std::string>();
    cmd->add_option("--extension-id", *id, "Chrome extension id for allowed_origins")
        ->capture_default_str();
    cmd->add_option("--path", *path, "native host binary target for the stable host link");
    cmd->add_option("--output", *output, "native host manifest output path");
    cmd->add_option(
        "--browser", *browser,
        "browser to register (chrome, chrome-beta, chromium, bitbrowser, or BitBrowser instance "
        "id)");
    cmd->callback(
        [=] { io.out << installNativeManifestForBrowser(*id, *path, *output, *browser) << "\n"; });
}

void newCallCommand(CLI::App& root, CommandIO io) {
    auto b = backendCommand(root, "call", "Send an unrestricted JSON-RPC request");
    auto method = std::make_shared<std::string>();
    auto params = std::make_shared<std::string>("{}");
    b.cmd->add_option("--method", *method, "JSON-RPC method");
    b.cmd->add_option("--params", *params, "JSON object params")->capture_default_str();
    b.cmd->callback([=, options = b.options] {
        if (method->empty()) {
            throw wire::Error("call requires --method");
        }
        invokeAndWrite(io, *options, *method, decodeObjectFlag(*params, ""));
    });
}

void newOpenTabCommand(CLI::App& root, CommandIO io) {
    auto b = backendCommand(root, "open-tab", "Open a new browser session tab");
    auto url = std::make_shared<std::string>();
    b.cmd->add_option("--url", *url, "optional URL to navigate after tab creation");
    b.cmd->callback([=, options = b.options] {
        const auto reply = invokeWithOptions(*options, "createTab", {});
        if (auto error = responseError(reply)) {
            throw *error;
        }
        const auto* result = reply.if_contains("result");
        const auto id = result && result->is_object()
                            ? wholeNumber(result->get_object().if_contains("id"))
                            : std::nullopt;
        if (!id) {
            throw wire::Error("createTab response did not include numeric tab id");
        }
        json::object out{{"tab", *result}};
        if (!url->empty()) {
            attachTab(*options, *id);
            const auto nav = invokeWithOptions(*options, "executeCdp",
                                               {{"target", {{"tabId", *id}}},
                                                {"method", "Page.navigate"},
                                                {"commandParams", {{"url", *url}}}});
            out["navigate"] = nav.contains("result") ? nav.at("result") : json::value(nullptr);
            writeJSONTo(io.out, out);
            if (auto error = responseError(nav)) {
                throw *error;
            }
            return;
        }
        writeJSONTo(io.out, out);
    });
}

void newNavigateCommand(CLI::App& root, CommandIO io) {
    auto b = backendCommand(root, "navigate", "Navigate a browser session tab");
    auto tab = std::make_shared<std::int64_t>(0);
    auto url = std::make_shared<std::string>();
    b.cmd->add_option("--tab-id", *tab, "tab id to navigate");
    b.cmd->add_option("--url", *url, "URL to navigate to");
    b.cmd->callback([=, options = b.options] {
        if (*tab <= 0) {
            throw wire::Error("navigate requires --tab-id");
        }
        if (url->empty()) {
            throw wire::Error("navigate requires --url");
        }
        attachTab(*options, *tab);
        invokeAndWrite(io, *options, "executeCdp",
                       {{"target", {{"tabId", *tab}}},
                        {"method", "Page.navigate"},
                        {"commandParams", {{"url", *url}}}});
    });
}

void newHistoryCommand(CLI::App& root, CommandIO io) {
    auto b = backendCommand(root, "history", "Search Chrome history");
    auto query = std::make_shared<std::string>();
    auto limit = std::make_shared<std::int64_t>(100);
    auto from = std::make_shared<std::string>();
    auto to = std::make_shared<std::string>();
    b.cmd->add_option("--query", *query, "history search query");
    b.cmd->add_option("--limit", *limit, "maximum result count")->capture_default_str();
    b.cmd->add_option("--from", *from, "optional ISO start date");
    b.cmd->add_option("--to", *to, "optional ISO end date");
    b.cmd->callback([=, options = b.options] {
        json::object params{{"query", *query}, {"limit", *limit}};
        if (!from->empty()) {
            params["from"] = *from;
        }
        if (!to->empty()) {
            params["to"] = *to;
        }
        invokeAndWrite(io, *options, "getUserHistory", std::move(params));
    });
}

void newTabCommand(CLI::App& root, CommandIO io, const char* name, const char* help,
                   const char* tabHelp, const char* missing, const char* method) {
    auto b = backendCommand(root, name, help);
    auto tab = std::make_shared<std::int64_t>(0);
    b.cmd->add_option("--tab-id", *tab, tabHelp);
    b.cmd->callback([=, options = b.options] {
        if (*tab <= 0) {
            throw wire::Error(missing);
        }
        json::object params{{"tabId", *tab}};
        if (std::string(method) == "waitForFileChooser") {
            params["timeoutMs"] =
                std::chrono::duration_cast<std::chrono::milliseconds>(options->timeout).count();
        }
        invokeAndWrite(io, *options, method, std::move(params));
    });
}

void newFinalizeTabsCommand(CLI::App& root, CommandIO io) {
    auto b = backendCommand(root, "finalize-tabs", "Finalize session tabs");
    auto keep = std::make_shared<std::string>("[]");
    b.cmd
        ->add_option(
            "--keep", *keep,
            "JSON array of tabs to keep, for example [{\"tabId\":123,\"status\":\"handoff\"}]")
        ->capture_default_str();
    b.cmd->callback([=, options = b.options] {
        json::value v;
        try {
            v = wire::parseJson(*keep);
            if (!v.is_array()) {
                throw wire::Error("cannot decode JSON " + wire::jsonKindName(v) + " as an array");
            }
        } catch (const wire::Error& e) {
            throw e.wrap("finalize-tabs --keep must be a JSON array");
        }
        invokeAndWrite(io, *options, "finalizeTabs", {{"keep", v}});
    });
}

void newNameSessionCommand(CLI::App& root, CommandIO io) {
    auto b = backendCommand(root, "name-session", "Set the session tab group name");
    auto name = std::make_shared<std::string>();
    b.cmd->add_option("--name", *name, "session group title");
    b.cmd->callback([=, options = b.options] {
        if (name->empty()) {
            throw wire::Error("name-session requires --name");
        }
        invokeAndWrite(io, *options, "nameSession", {{"name", *name}});
    });
}

void newCdpCommand(CLI::App& root, CommandIO io) {
    auto b = backendCommand(root, "cdp", "Run a Chrome DevTools Protocol command");
    auto tab = std::make_shared<std::int64_t>(0);
    auto method = std::make_shared<std::string>();
    auto params = std::make_shared<std::string>("{}");
    b.cmd->add_option("--tab-id", *tab, "optional tab id target");
    b.cmd->add_option("--method", *method, "Chrome DevTools Protocol method");
    b.cmd->add_option("--params", *params, "Chrome DevTools Protocol command params")
        ->capture_default_str();
    b.cmd->callback([=, options = b.options] {
        if (method->empty()) {
            throw wire::Error("cdp requires --method");
        }
        auto commandParams = decodeObjectFlag(*params, "cdp --params must be a JSON object");
        json::object target;
        if (*tab > 0) {
            target["tabId"] = *tab;
            attachTab(*options, *tab);
        }
        invokeAndWrite(io, *options, "executeCdp",
                       {{"target", target}, {"method", *method}, {"commandParams", commandParams}});
    });
}

void newMoveMouseCommand(CLI::App& root, CommandIO io) {
    auto b = backendCommand(root, "move-mouse", "Move the browser cursor overlay");
    auto tab = std::make_shared<std::int64_t>(0);
    auto x = std::make_shared<double>(0);
    auto y = std::make_shared<double>(0);
    auto wait = std::make_shared<bool>(true);
    b.cmd->add_option("--tab-id", *tab, "tab id to move the cursor in");
    b.cmd->add_option("--x", *x, "viewport x coordinate");
    b.cmd->add_option("--y", *y, "viewport y coordinate");
    b.cmd->add_flag("--wait{true},!--no-wait", *wait, "wait for cursor arrival acknowledgement");
    b.cmd->callback([=, options = b.options] {
        if (*tab <= 0) {
            throw wire::Error("move-mouse requires --tab-id");
        }
        invokeAndWrite(io, *options, "moveMouse",
                       {{"tabId", *tab}, {"x", *x}, {"y", *y}, {"waitForArrival", *wait}});
    });
}

void newSetFileChooserFilesCommand(CLI::App& root, CommandIO io) {
    auto b = backendCommand(root, "set-file-chooser-files",
                            "Set files for an intercepted browser file chooser");
    auto id = std::make_shared<std::string>();
    auto files = std::make_shared<std::vector<std::string>>();
    b.cmd->add_option("--file-chooser-id", *id, "file chooser id returned by wait-file-chooser");
    b.cmd
        ->add_option("--file", *files,
                     "file path to set; repeat or comma-separate for multiple files")
        ->delimiter(',');
    b.cmd->callback([=, options = b.options] {
        if (id->empty()) {
            throw wire::Error("set-file-chooser-files requires --file-chooser-id");
        }
        if (files->empty()) {
            throw wire::Error("set-file-chooser-files requires at least one --file");
        }
        json::array list;
        for (const auto& f : *files) {
            list.emplace_back(f);
        }
        invokeAndWrite(io, *options, "setFileChooserFiles",
                       {{"fileChooserId", *id}, {"files", list}});
    });
}

void newUploadFileCommand(CLI::App& root, CommandIO io) {
    auto b = backendCommand(root, "upload-file",
                            "Upload local files through a file input, file chooser, or drop zone");
    setLongHelp(*b.cmd,
                "Upload local files through a file input, file chooser, or drop zone.\n\n"
                "The element matching --selector can be a file input, a label for one, or an\n"
                "element that opens a file chooser when clicked (which is then clicked). With\n"
                "--drop the files are dropped onto the element instead.");
    auto tab = std::make_shared<std::int64_t>(0);
    auto selector = std::make_shared<std::string>();
    auto files = std::make_shared<std::vector<std::string>>();
    auto drop = std::make_shared<bool>(false);
    b.cmd->add_option("--tab-id", *tab, "tab id containing the upload control");
    b.cmd->add_option("--selector", *selector,
                      "CSS selector for the file input, file chooser control, or drop zone");
    b.cmd
        ->add_option("--file", *files,
                     "file path to upload; repeat or comma-separate for multiple files")
        ->delimiter(',');
    b.cmd->add_flag("--drop", *drop,
                    "drop the files onto the element instead of using a file input");
    b.cmd->callback([=, options = b.options] {
        if (*tab <= 0) {
            throw wire::Error("upload-file requires --tab-id");
        }
        if (selector->empty()) {
            throw wire::Error("upload-file requires --selector");
        }
        if (files->empty()) {
            throw wire::Error("upload-file requires at least one --file");
        }
        auto runner = newActionRunner(options->socketPath, options->socketDir, options->timeout,
                                      options->sessionID, options->browser, options->profile);
        writeJSONTo(io.out, uploadFiles(runner, *tab, *selector, *files, *drop));
    });
}

void newProfilesCommand(CLI::App& root, CommandIO io) {
    auto* cmd = root.add_subcommand(
        "profiles", "List Chrome profiles that have the Torvane Browser extension installed");
    auto asJson = std::make_shared<bool>(false);
    auto connected = std::make_shared<bool>(false);
    auto dir = std::make_shared<std::string>(host::kDefaultSocketDir);
    cmd->add_flag("--json", *asJson, "emit JSON instead of a human-readable table");
    cmd->add_flag("--connected", *connected,
                  "also probe running hosts and mark which profile is currently connected");
    cmd->add_option("--socket-dir", *dir,
                    "directory containing host sockets (used with --connected)")
        ->capture_default_str();
    cmd->callback([=] {
        const auto profiles = listInstalledChromeProfiles();
        ProbeResult probe;
        if (*connected) {
            probe = probeConnectedProfiles(*dir);
        }
        renderProfilesList(io.out, profiles, probe, *connected, *asJson);
    });
}

CLI::App* newRunCommand(CLI::App& root, CommandIO io) {
    auto* cmd = root.add_subcommand("run", "Run a line-oriented browser action plan");
    setLongHelp(*cmd, "Run a line-oriented browser action plan.\n\n"
                      "An action plan is not a general programming language: each non-empty,\n"
                      "non-comment line is one supported browser action. All actions share one\n"
                      "browser session and one turn, and open-tab or claim-tab sets the default\n"
                      "tab for later tab-scoped actions.\n\n"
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
    setLongHelp(
        *cmd, "Run an MCP stdio server for Torvane Browser.\n\n"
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

// "help [command]": the help of the root, or of the command the words name.
void newHelpCommand(CLI::App& root, CommandIO io) {
    auto* cmd = root.add_subcommand("help", "Help about any command");
    setLongHelp(*cmd, "Help about any command.\n\n"
                      "Prints the help of the command that the words name, as the command's own\n"
                      "--help flag does; without words, the help of torvane-browser itself.");
    auto topic = std::make_shared<std::vector<std::string>>();
    cmd->add_option("command", *topic, "command to describe");
    cmd->callback([io, topic, &root] {
        const CLI::App* command = &root;
        for (const auto& word : *topic) {
            const auto subs = command->get_subcommands(
                [&word](const CLI::App* sub) { return sub->get_name() == word; });
            if (subs.empty()) {
                std::string words;
                for (const auto& w : *topic) {
                    words += (words.empty() ? "" : " ") + w;
                }
                throw Error("unknown help topic " + wire::quote(words));
            }
            command = subs.front();
        }
        io.out << helpText(*command);
    });
}

void newCompletionCommand(CLI::App& root, CommandIO io) {
    auto* cmd = root.add_subcommand("completion", "Print a shell completion script");
    setLongHelp(*cmd,
                "Print a shell completion script.\n\n"
                "The script completes the commands and flags of torvane-browser in bash, zsh,\n"
                "fish or PowerShell; each shell's command says how to load it.");
    struct ShellCommand {
        const char* name;
        Shell shell;
        const char* longHelp;
    };
    const ShellCommand shells[] = {
        {"bash", Shell::Bash,
         "Print the completion script for bash.\n\n"
         "To load completions in the current shell:\n\n"
         "  source <(torvane-browser completion bash)\n\n"
         "To load them in every new shell (with the bash-completion package):\n\n"
         "  torvane-browser completion bash > "
         "~/.local/share/bash-completion/completions/torvane-browser"},
        {"zsh", Shell::Zsh,
         "Print the completion script for zsh.\n\n"
         "Completion must be enabled in zsh (autoload -U compinit; compinit). To load\n"
         "completions in the current shell:\n\n"
         "  source <(torvane-browser completion zsh)\n\n"
         "To load them in every new shell, write the script as _torvane-browser into a\n"
         "folder of $fpath:\n\n"
         "  torvane-browser completion zsh > \"${fpath[1]}/_torvane-browser\""},
        {"fish", Shell::Fish,
         "Print the completion script for fish.\n\n"
         "To load completions in the current shell:\n\n"
         "  torvane-browser completion fish | source\n\n"
         "To load them in every new shell:\n\n"
         "  torvane-browser completion fish > ~/.config/fish/completions/torvane-browser.fish"},
        {"powershell", Shell::PowerShell,
         "Print the completion script for PowerShell.\n\n"
         "To load completions in the current shell:\n\n"
         "  torvane-browser completion powershell | Out-String | Invoke-Expression\n\n"
         "To load them in every new shell, add that line to your PowerShell profile."},
    };
    for (const auto& s : shells) {
        auto* sub =
            cmd->add_subcommand(s.name, std::string("Print the completion script for ") +
                                            (s.shell == Shell::PowerShell ? "PowerShell" : s.name));
        setLongHelp(*sub, s.longHelp);
        sub->callback([io, shell = s.shell, &root] {
            io.out << completionScript(root, shell);
            io.out.flush();
        });
    }
    // Without a shell it explains itself, like any command that only groups others.
    cmd->callback([io, cmd] {
        if (cmd->get_subcommands().empty()) {
            io.out << helpText(*cmd);
        }
    });
}

} // namespace

std::unique_ptr<CLI::App> newRootCommand(CommandIO io) {
    auto root =
        std::make_unique<CLI::App>("Torvane Browser native host and CLI", "torvane-browser");
    // Set before the subcommands are added: they share the root's formatter.
    root->formatter(std::make_shared<CommandHelp>());
    root->require_subcommand(0, 1);
    auto showVersion = std::make_shared<bool>(false);
    root->add_flag("-v,--version", *showVersion, "print version");
    newHostCommand(*root);
    newSetupCommand(*root, io);
    newManifestCommand(*root, io);
    newInstallManifestCommand(*root, io);
    newCallCommand(*root, io);
    newRunCommand(*root, io);
    newMCPCommand(*root, io);
    newOpenTabCommand(*root, io);
    newNavigateCommand(*root, io);
    newConnectionCheckCommand(*root, io, "ping", "Ping the browser backend", "ping");
    newConnectionCheckCommand(*root, io, "info", "Print browser backend info", "getInfo");
    newSimpleRPCCommand(*root, io, "tabs", "List session tabs", "getTabs");
    newSimpleRPCCommand(*root, io, "user-tabs", "List user Chrome tabs", "getUserTabs");
    newHistoryCommand(*root, io);
    newTabCommand(*root, io, "claim-tab", "Claim an existing Chrome tab", "Chrome tab id to claim",
                  "claim-tab requires --tab-id", "claimUserTab");
    newFinalizeTabsCommand(*root, io);
    newNameSessionCommand(*root, io);
    newCdpCommand(*root, io);
    newMoveMouseCommand(*root, io);
    newTabCommand(*root, io, "wait-file-chooser",
                  "Wait for a browser session tab to open a file chooser",
                  "tab id expected to open a file chooser", "wait-file-chooser requires --tab-id",
                  "waitForFileChooser");
    newSetFileChooserFilesCommand(*root, io);
    newUploadFileCommand(*root, io);
    newSimpleRPCCommand(*root, io, "turn-ended", "End the current browser turn", "turnEnded");
    newProfilesCommand(*root, io);
    newVersionCommand(*root, io);
    newCompletionCommand(*root, io);
    newHelpCommand(*root, io);
    root->callback([io, showVersion, r = root.get()] {
        if (*showVersion) {
            io.out << kVersion << "\n";
            return;
        }
        if (r->get_subcommands().empty()) {
            renderStartupStatus(
                io.out, detectBrowserExtensionForBrowser(host::kDefaultSocketDir,
                                                         std::chrono::milliseconds(700), ""));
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
        // The help of the deepest command given, as "help" prints it.
        const CLI::App* command = root.get();
        for (auto subs = command->get_subcommands(); !subs.empty();
             subs = command->get_subcommands()) {
            command = subs.front();
        }
        io.out << helpText(*command);
    } catch (const CLI::CallForAllHelp&) {
        io.out << root->help("", CLI::AppFormatMode::All);
    } catch (const CLI::ParseError& e) {
        throw Error(e.what());
    }
}

} // namespace torvane::browser
