// kinesto: the computer-use toolkit's command line. Results go to standard output; an error
// goes to standard error as its message, a blank line and the help; the status is 0 on
// success and 1 on any failure.

#include "KinestoKit/AppAgentSocket.h"
#include "KinestoKit/AppDiscovery.h"
#include "KinestoKit/KinestoCLI.h"
#include "KinestoKit/PermissionSupport.h"
#include "KinestoKit/PlatformServices.h"
#include "KinestoKit/SnapshotBuilder.h"
#include "KinestoKit/cursor/VisualCursorSupport.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

namespace {

using namespace kinesto;
using namespace kinesto::KinestoCLICommand;

void print(FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    if (text.empty() || text.back() != '\n') {
        std::fputc('\n', stream);
    }
    std::fflush(stream);
}

int failure(const std::string& text) {
    print(stderr, text);
    return 1;
}

std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// The doctor, and what onboarding is here: the report, and the accessibility bus switched on
// when it is off (the one grant a process can give itself).
int doctor() {
    auto probe = probeDesktop();
    print(stdout, doctorReport(probe));
    if (probe.accessibilityEnabled == false && switchAccessibilityOn()) {
        print(stdout, "Switched the accessibility bus on; restart the apps computer use should "
                      "read, so that they join it.");
    }
    bool ok = true;
    for (auto& check : doctorChecks(probe)) {
        ok = ok && check.ok;
    }
    return ok ? 0 : 1;
}

int listApps() {
    auto text = AppDiscovery::listAppsText(platformAppDiscoveryServices());
    if (!text.empty()) {
        print(stdout, text);
    }
    return 0;
}

int snapshot(const Snapshot& command) {
    try {
        auto app = AppDiscovery::resolve(command.app, platformAppDiscoveryServices());
        auto result = SnapshotBuilder::build(app, platformSnapshotServices(), command.textLimit,
                                             command.treeLimits);
        print(stdout, result.renderedText());
        return 0;
    } catch (const ComputerUseError& e) {
        return failure(e.errorDescription());
    } catch (const std::exception& e) {
        return failure(e.what());
    }
}

// Straight to the MCP server of this host session when the host names its session and that
// server listens; else to every MCP server of the desktop session, over the session bus.
int turnEnded(const TurnEnded& command) {
    if (auto ns = environment(kinestoAppAgentSocketNamespaceEnvironmentKey.data());
        ns && !ns->empty()) {
        if (auto path = appAgentSocketPath(environment("XDG_RUNTIME_DIR"), ns);
            path && sendTurnEnded(*path, command.payload)) {
            return 0;
        }
    }
    postKinestoTurnEndedNotification();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    KinestoCommand command;
    try {
        command = parseKinestoCLI(arguments);
    } catch (const KinestoCLIError& e) {
        return failure(e.errorDescription());
    }
    if (auto* help = std::get_if<Help>(&command)) {
        auto text = kinestoHelpText(help->command);
        bool known = !help->command || text.rfind("Unknown help topic: ", 0) != 0;
        print(known ? stdout : stderr, text);
        return known ? 0 : 1;
    }
    if (std::holds_alternative<Version>(command)) {
        print(stdout, std::string(kinestoVersion));
        return 0;
    }
    if (std::holds_alternative<Mcp>(command) || std::holds_alternative<Call>(command)) {
        return failure("kinesto: the computer-use tools are not part of this build yet");
    }
    // The session bus, the accessibility bus and the X11 display are reached through Qt.
    QCoreApplication application(argc, argv);
    // Standard error carries errors; the layers' informational lines only when asked for.
    if (!qEnvironmentVariableIsSet("QT_LOGGING_RULES")) {
        QLoggingCategory::setFilterRules(QStringLiteral("*.info=false"));
    }
    if (std::holds_alternative<Doctor>(command) ||
        std::holds_alternative<LaunchOnboarding>(command)) {
        return doctor();
    }
    if (std::holds_alternative<ListApps>(command)) {
        return listApps();
    }
    if (auto* s = std::get_if<Snapshot>(&command)) {
        return snapshot(*s);
    }
    if (auto* t = std::get_if<TurnEnded>(&command)) {
        return turnEnded(*t);
    }
    return failure("kinesto: unhandled command");
}
