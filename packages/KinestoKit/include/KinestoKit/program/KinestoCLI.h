#pragma once
// The kinesto command line's decisions: its commands and how arguments become one, its
// errors and help texts, the version, whether a command goes to the app agent, and the name of
// the agent's socket. Parsing reads no file and no environment.

#include "KinestoKit/snapshot/SnapshotLimits.h"

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kinesto {

inline constexpr std::string_view kinestoVersion = "0.3.6";
// Seconds between the successful calls of a sequence.
inline constexpr double kinestoDefaultInterCallDelay = 1.0;
inline constexpr std::string_view kinestoAppAgentSocketNamespaceEnvironmentKey =
    "KINESTO_AGENT_SOCKET_NAMESPACE";

// One tool call with its arguments inline or in a file.
struct KinestoSingleCall {
    std::string toolName;
    std::optional<std::string> argumentsJSON;
    std::optional<std::string> argumentsFile;
    friend bool operator==(const KinestoSingleCall&, const KinestoSingleCall&) = default;
};
// A JSON list of calls, inline or in a file, run in one process.
struct KinestoCallSequence {
    std::optional<std::string> callsJSON;
    std::optional<std::string> callsFile;
    double interCallDelay = kinestoDefaultInterCallDelay;
    friend bool operator==(const KinestoCallSequence&, const KinestoCallSequence&) = default;
};
using KinestoCallInvocation = std::variant<KinestoSingleCall, KinestoCallSequence>;

namespace KinestoCLICommand {
struct Snapshot {
    std::string app;
    SnapshotTextLimit textLimit;
    AccessibilityTreeLimits treeLimits;
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
};
struct Call {
    KinestoCallInvocation invocation;
    friend bool operator==(const Call&, const Call&) = default;
};
struct TurnEnded {
    std::optional<std::string> payload;
    friend bool operator==(const TurnEnded&, const TurnEnded&) = default;
};
struct Help {
    std::optional<std::string> command;
    friend bool operator==(const Help&, const Help&) = default;
};
#define KINESTO_PLAIN_COMMAND(Name)                                                                \
    struct Name {                                                                                  \
        friend bool operator==(const Name&, const Name&) = default;                                \
    };
KINESTO_PLAIN_COMMAND(LaunchOnboarding)
KINESTO_PLAIN_COMMAND(Mcp)
KINESTO_PLAIN_COMMAND(Doctor)
KINESTO_PLAIN_COMMAND(ListApps)
KINESTO_PLAIN_COMMAND(Version)
#undef KINESTO_PLAIN_COMMAND
} // namespace KinestoCLICommand

using KinestoCommand =
    std::variant<KinestoCLICommand::Snapshot, KinestoCLICommand::Call, KinestoCLICommand::TurnEnded,
                 KinestoCLICommand::Help, KinestoCLICommand::LaunchOnboarding,
                 KinestoCLICommand::Mcp, KinestoCLICommand::Doctor, KinestoCLICommand::ListApps,
                 KinestoCLICommand::Version>;

// A command line that cannot be run: the message and the command whose help follows it
// (none: the general help).
class KinestoCLIError : public std::exception {
public:
    KinestoCLIError(std::string message, std::optional<std::string> helpCommand);
    const std::string& message() const { return message_; }
    const std::optional<std::string>& helpCommand() const { return helpCommand_; }
    // The message, a blank line and the help.
    const std::string& errorDescription() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

private:
    std::string message_;
    std::optional<std::string> helpCommand_;
    std::string description_;
};

// The arguments without the program's name; throws KinestoCLIError.
KinestoCommand parseKinestoCLI(const std::vector<std::string>& arguments);
// The general help (no topic), a command's help, or "Unknown help topic: ..." and the general
// help.
std::string kinestoHelpText(const std::optional<std::string>& command);
// A whole number of seconds as its digits, any other in its shortest decimal form, then "s".
std::string formatKinestoDelay(double seconds);
// Whether the command is run by the app agent rather than this process.
bool shouldUseAppAgentProxy(const KinestoCommand& command, bool proxyDisabled,
                            bool appBundleAvailable, bool runningFromLaunchServicesAppInstance);
// "kinesto-agent.sock", or for a namespace "kinesto-agent-" and 16 hexadecimal digits of its
// SHA-256 digest and ".sock".
std::string kinestoAppAgentSocketFileName(const std::optional<std::string>& socketNamespace);

} // namespace kinesto
