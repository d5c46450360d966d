#include "KinestoKit/program/KinestoCLI.h"

#include "KinestoKit/snapshot/AXReadCache.h"

#include <QCryptographicHash>
#include <QString>
#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>

namespace kinesto {

namespace {

using namespace KinestoCLICommand;

const std::string generalHelp = R"(Kinesto

Usage:
  kinesto [command] [options]
  kinesto

Commands:
  mcp                  Start the stdio MCP server.
  doctor               Check what computer use needs of this desktop; switch
                       the accessibility bus on when it is off.
  list-apps            Print running or recently used apps.
  snapshot <app>       Print the current accessibility snapshot for an app.
  call <tool>          Call one tool, or run a JSON array of tool calls.
  turn-ended           Notify the running MCP process that the host turn ended.
  help [command]       Show general or command-specific help.
  version              Print the CLI version.

Global options:
  -h, --help           Show help.
  -v, --version        Show version.

Notes:
  Running without a command runs `kinesto doctor`.
  Use `kinesto help <command>` for command-specific help.)";

std::optional<std::string> commandHelp(std::string_view command) {
    if (command == "mcp") {
        return "Usage:\n  kinesto mcp\n\nStart the stdio MCP server.";
    }
    if (command == "doctor") {
        return "Usage:\n  kinesto doctor\n\nPrint what computer use needs of this desktop: the X11 "
               "display, the accessibility bus and synthetic input (XTEST),\neach ok or with how "
               "to fix it. When the accessibility bus is switched off, this also switches it on;\n"
               "apps started afterwards join it.";
    }
    if (command == "list-apps") {
        return "Usage:\n  kinesto list-apps\n\nPrint running apps plus recently used apps that can "
               "be targeted by Computer Use.";
    }
    if (command == "snapshot") {
        return R"(Usage:
  kinesto snapshot [--text-limit <positive-int|max>] [--max-tree-nodes <positive-int>] [--max-tree-depth <positive-int>] <app>

Arguments:
  <app>                App name or desktop-entry id to inspect.

Options:
  --text-limit         Override the default 500 character text limit. Use `max` for full text.
  --max-tree-nodes     Override the default 1200 node accessibility tree budget.
  --max-tree-depth     Override the default 64 level accessibility tree depth.

Print the current accessibility snapshot for the target app.)";
    }
    if (command == "call") {
        return R"(Usage:
  kinesto call <tool> [--args '<json-object>']
  kinesto call <tool> [--args-file <path>]
  kinesto call --calls '<json-array>' [--sleep <seconds>]
  kinesto call --calls-file <path> [--sleep <seconds>]

Examples:
  kinesto call list_apps
  kinesto call get_app_state --args '{"app":"Mousepad"}'
  kinesto call --calls '[{"tool":"get_app_state","args":{"app":"Mousepad"}},{"tool":"press_key","args":{"app":"Mousepad","key":"Return"}}]'

The JSON array form keeps all calls in one process so follow-up actions
can reuse the app state and element indices captured by get_app_state.
Sequence execution stops after the first tool result with isError=true.
Sequence runs sleep )" +
               formatKinestoDelay(kinestoDefaultInterCallDelay) +
               " between successful operations by default.";
    }
    if (command == "turn-ended") {
        return "Usage:\n  kinesto turn-ended [--previous-notify <argv>] [payload]\n\nNotify a "
               "running local MCP process that the current host turn has ended.\nThe host's "
               "legacy notify hook appends the after-agent JSON payload as the last argument.";
    }
    if (command == "version") {
        return "Usage:\n  kinesto version\n  kinesto --version\n  kinesto -v\n\nPrint the CLI "
               "version.";
    }
    if (command == "help") {
        return "Usage:\n  kinesto help [command]\n\nShow general help or help for a specific "
               "command.";
    }
    return std::nullopt;
}

bool isHelpFlag(std::string_view a) {
    return a == "-h" || a == "--help";
}

bool startsWithDash(std::string_view a) {
    return !a.empty() && a.front() == '-';
}

[[noreturn]] void fail(std::string message, std::optional<std::string> help) {
    throw KinestoCLIError(std::move(message), std::move(help));
}

KinestoCommand parseSimpleCommand(const std::string& name, const std::vector<std::string>& rest,
                                  KinestoCommand result) {
    if (rest.empty()) {
        return result;
    }
    if (rest.size() == 1 && isHelpFlag(rest[0])) {
        return Help{name};
    }
    fail(name + " does not accept any arguments", name);
}

// The argument after an option, or the failure with `missing`.
const std::string& optionValue(const std::vector<std::string>& args, std::size_t& i,
                               const std::string& missing, const std::string& help) {
    if (i + 1 >= args.size()) {
        fail(missing, help);
    }
    return args[++i];
}

// An optional sign and decimal digits only, fitting 64 bits, above zero.
std::optional<long long> positiveInteger(std::string_view text) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    long long value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || end != digits.data() + digits.size() || negative || value <= 0) {
        return std::nullopt;
    }
    return value;
}

int clampToInt(long long value) {
    return value > INT_MAX ? INT_MAX : int(value);
}

KinestoCommand parseCall(const std::vector<std::string>& args) {
    const std::string help = "call";
    if (args.size() == 1 && isHelpFlag(args[0])) {
        return Help{help};
    }
    if (args.empty()) {
        fail("call requires a tool name or --calls/--calls-file", help);
    }
    std::optional<std::string> tool, argsJSON, argsFile, callsJSON, callsFile;
    std::optional<double> sleep;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const auto& a = args[i];
        if (a == "--args" || a == "--args-file" || a == "--calls" || a == "--calls-file") {
            auto& value = optionValue(args, i, a + " requires a value", help);
            (a == "--args"        ? argsJSON
             : a == "--args-file" ? argsFile
             : a == "--calls"     ? callsJSON
                                  : callsFile) = value;
        } else if (a == "--sleep") {
            auto& value = optionValue(args, i, "--sleep requires a value", help);
            std::string_view text = value;
            if (!text.empty() && text.front() == '+') {
                text.remove_prefix(1);
            }
            double seconds = 0;
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
            if (text.empty() || ec != std::errc() || end != text.data() + text.size() ||
                !std::isfinite(seconds) || seconds < 0) {
                fail("--sleep requires a non-negative number of seconds", help);
            }
            sleep = seconds;
        } else if (isHelpFlag(a)) {
            fail("call help must be requested as `kinesto call --help`", help);
        } else if (startsWithDash(a)) {
            fail("Unknown call option: " + a, help);
        } else if (tool) {
            fail("call accepts at most one tool name", help);
        } else {
            tool = a;
        }
    }
    if (callsJSON && callsFile) {
        fail("Use either --calls or --calls-file, not both", help);
    }
    if (callsJSON || callsFile) {
        if (tool || argsJSON || argsFile) {
            fail("call sequence does not accept a tool name, --args, or --args-file", help);
        }
        return Call{KinestoCallSequence{callsJSON, callsFile,
                                        sleep.value_or(kinestoDefaultInterCallDelay)}};
    }
    if (argsJSON && argsFile) {
        fail("Use either --args or --args-file, not both", help);
    }
    if (sleep) {
        fail("--sleep is only supported with --calls or --calls-file", help);
    }
    if (!tool) {
        fail("call requires a tool name or --calls/--calls-file", help);
    }
    return Call{KinestoSingleCall{*tool, argsJSON, argsFile}};
}

KinestoCommand parseTurnEnded(const std::vector<std::string>& args) {
    const std::string help = "turn-ended";
    if (args.size() == 1 && isHelpFlag(args[0])) {
        return Help{help};
    }
    std::optional<std::string> payload;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const auto& a = args[i];
        if (a == "--previous-notify") {
            optionValue(args, i, "--previous-notify requires a value", help);
        } else if (isHelpFlag(a)) {
            fail("turn-ended help must be requested as `kinesto turn-ended --help`", help);
        } else if (startsWithDash(a)) {
            fail("Unknown turn-ended option: " + a, help);
        } else if (payload) {
            fail("turn-ended accepts at most one payload argument", help);
        } else {
            payload = a;
        }
    }
    return TurnEnded{payload};
}

KinestoCommand parseSnapshot(const std::vector<std::string>& args) {
    const std::string help = "snapshot";
    if (args.size() == 1 && isHelpFlag(args[0])) {
        return Help{help};
    }
    if (args.empty()) {
        fail("snapshot requires an app name or desktop-entry id", help);
    }
    std::optional<std::string> app;
    SnapshotTextLimit textLimit = SnapshotTextLimit::defaults();
    AccessibilityTreeLimits treeLimits = AccessibilityTreeLimits::defaults();
    for (std::size_t i = 0; i < args.size(); ++i) {
        const auto& a = args[i];
        if (a == "--text-limit") {
            auto& value =
                optionValue(args, i, "--text-limit requires a positive integer or max value", help);
            if (QString::fromStdString(value).compare(QLatin1String("max"), Qt::CaseInsensitive) ==
                0) {
                textLimit = SnapshotTextLimit::max();
            } else if (auto n = positiveInteger(value)) {
                textLimit = SnapshotTextLimit(clampToInt(*n));
            } else {
                fail("--text-limit must be a positive integer or max", help);
            }
        } else if (a == "--max-tree-nodes" || a == "--max-tree-depth") {
            auto& value = optionValue(args, i, a + " requires a positive integer value", help);
            auto n = positiveInteger(value);
            if (!n) {
                fail(a + " must be a positive integer", help);
            }
            (a == "--max-tree-nodes" ? treeLimits.maxNodeCount : treeLimits.maxDepth) =
                clampToInt(*n);
        } else if (isHelpFlag(a)) {
            fail("snapshot help must be requested as `kinesto snapshot --help`", help);
        } else if (startsWithDash(a)) {
            fail("Unknown snapshot option: " + a, help);
        } else if (app) {
            fail("snapshot accepts exactly one <app> argument", help);
        } else {
            app = a;
        }
    }
    if (!app) {
        fail("snapshot requires an app name or desktop-entry id", help);
    }
    return Snapshot{*app, textLimit, treeLimits};
}

} // namespace

KinestoCLIError::KinestoCLIError(std::string message, std::optional<std::string> helpCommand)
    : message_(std::move(message))
    , helpCommand_(std::move(helpCommand))
    , description_(message_ + "\n\n" + kinestoHelpText(helpCommand_)) {}

std::string kinestoHelpText(const std::optional<std::string>& command) {
    if (!command) {
        return generalHelp;
    }
    if (auto help = commandHelp(*command)) {
        return *help;
    }
    return "Unknown help topic: " + *command + "\n\n" + generalHelp;
}

std::string formatKinestoDelay(double seconds) {
    if (std::isfinite(seconds) && seconds == std::floor(seconds) && std::fabs(seconds) < 1e15) {
        return std::to_string(static_cast<long long>(seconds)) + "s";
    }
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, seconds);
    return std::string(buffer, end) + "s";
}

KinestoCommand parseKinestoCLI(const std::vector<std::string>& arguments) {
    if (arguments.empty()) {
        return LaunchOnboarding{};
    }
    const auto& first = arguments[0];
    const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    if (first == "-h" || first == "--help" || first == "help") {
        if (arguments.size() > 2) {
            fail("help accepts at most one command", std::nullopt);
        }
        return Help{rest.empty() ? std::nullopt : std::optional(rest[0])};
    }
    if (first == "-v" || first == "--version" || first == "version") {
        if (!rest.empty()) {
            fail("version does not accept any arguments", std::nullopt);
        }
        return Version{};
    }
    if (first == "mcp") {
        return parseSimpleCommand(first, rest, Mcp{});
    }
    if (first == "doctor") {
        return parseSimpleCommand(first, rest, Doctor{});
    }
    if (first == "list-apps") {
        return parseSimpleCommand(first, rest, ListApps{});
    }
    if (first == "call") {
        return parseCall(rest);
    }
    if (first == "turn-ended") {
        return parseTurnEnded(rest);
    }
    if (first == "snapshot") {
        return parseSnapshot(rest);
    }
    fail((startsWithDash(first) ? "Unknown option: " : "Unknown command: ") + first, std::nullopt);
}

bool shouldUseAppAgentProxy(const KinestoCommand& command, bool proxyDisabled,
                            bool appBundleAvailable, bool runningFromLaunchServicesAppInstance) {
    if (proxyDisabled || !appBundleAvailable) {
        return false;
    }
    if (std::holds_alternative<TurnEnded>(command) || std::holds_alternative<Help>(command) ||
        std::holds_alternative<Version>(command)) {
        return false;
    }
    if (std::holds_alternative<LaunchOnboarding>(command)) {
        return !runningFromLaunchServicesAppInstance;
    }
    return true;
}

std::string kinestoAppAgentSocketFileName(const std::optional<std::string>& socketNamespace) {
    auto name = socketNamespace ? trimmed(*socketNamespace) : std::string();
    if (name.empty()) {
        return "kinesto-agent.sock";
    }
    auto digest =
        QCryptographicHash::hash(QByteArray::fromStdString(name), QCryptographicHash::Sha256);
    return "kinesto-agent-" + digest.left(8).toHex().toStdString() + ".sock";
}

} // namespace kinesto
