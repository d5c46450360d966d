// kinesto: the computer-use toolkit's command line. Results go to standard output; an error
// goes to standard error as its message, a blank line and the help; the status is 0 on
// success and 1 on any failure (for `call`, a tool result that is an error included).
//
// `mcp` and `call` run the tools on a thread of their own while the main thread turns the
// event loop, where the agent cursor is drawn and the host's turn-ended signal is heard.

#include "KinestoKit/cursor/VisualCursorSupport.h"
#include "KinestoKit/discovery/AppDiscovery.h"
#include "KinestoKit/discovery/DiscoveryAppDirectory.h"
#include "KinestoKit/input/WindowOcclusionKeepAlive.h"
#include "KinestoKit/program/AppAgentSocket.h"
#include "KinestoKit/program/KinestoCLI.h"
#include "KinestoKit/program/KinestoCallRunner.h"
#include "KinestoKit/program/StdioMCPServer.h"
#include "KinestoKit/service/PermissionSupport.h"
#include "KinestoKit/service/PlatformServices.h"
#include "KinestoKit/snapshot/SnapshotBuilder.h"
#include "KinestoKit/support/ComputerUseError.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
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
    try {
        requirePlatformDesktop();
    } catch (const ComputerUseError& e) {
        return failure(e.errorDescription());
    }
    auto text = AppDiscovery::listAppsText(platformAppDiscoveryServices());
    if (!text.empty()) {
        print(stdout, text);
    }
    return 0;
}

int snapshot(const Snapshot& command) {
    try {
        requirePlatformDesktop();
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

// The agent socket of the host session, when the host names its session.
std::optional<std::filesystem::path> hostSessionSocketPath() {
    auto ns = environment(kinestoAppAgentSocketNamespaceEnvironmentKey.data());
    if (!ns || ns->find_first_not_of(" \t\n\r\v\f") == std::string::npos) {
        return std::nullopt;
    }
    return appAgentSocketPath(environment("XDG_RUNTIME_DIR"), ns);
}

// Straight to the MCP server of this host session when the host names its session and that
// server listens; else to every MCP server of the desktop session, over the session bus.
int turnEnded(const TurnEnded& command) {
    if (auto path = hostSessionSocketPath(); path && sendTurnEnded(*path, command.payload)) {
        return 0;
    }
    postKinestoTurnEndedNotification();
    return 0;
}

// The agent cursor is drawn by a GUI application on the X11 display, as a window stacked above
// the window the agent works on; without a display the tools run without it.
bool agentCursorShows() {
    if (!VisualCursorSupport::isEnabled()) {
        return false;
    }
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        return true;
    }
    if (!displayAnswers()) {
        return false;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    return true;
}

// One service for the whole run, over the desktop's apps, made on the main thread.
struct Tools {
    explicit Tools(bool cursor)
        : directory(platformAppDiscoveryServices(), platformAttentionRequests())
        , service([&] {
            auto services = ComputerUseServices::platform(directory);
            if (!cursor) {
                services.cursor = {};
            }
            return services;
        }()) {}

    DiscoveryAppDirectory directory;
    ComputerUseService service;
};

// Runs `work` on a thread of its own while the main thread turns the event loop; quits the
// loop when the work is done and answers its status.
int runBesideEventLoop(QCoreApplication& application, const std::function<int()>& work) {
    int status = 1;
    std::thread worker([&] {
        status = work();
        QMetaObject::invokeMethod(
            &application, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    });
    application.exec();
    worker.join();
    return status;
}

// The host's turn ends the session over the session bus (every MCP server of the desktop
// session hears it) or, when the host names its session, over that session's agent socket.
int serveMcp(QCoreApplication& application, bool cursor) {
    // A client that closed our output loses its replies; the server serves until input ends.
    std::signal(SIGPIPE, SIG_IGN);
    Tools tools(cursor);
    StdioMCPServer server(tools.service, resetKinestoBackgroundWindowState);
    auto observation =
        torvane::platform::notifications::SessionBusNotificationCenter::shared().observe(
            kinestoTurnEndedNotificationName, [&server](const auto&) { server.turnEnded(); });
    std::unique_ptr<AppAgentSocketServer> socket;
    if (auto path = hostSessionSocketPath()) {
        try {
            socket = std::make_unique<AppAgentSocketServer>(
                *path, ::getuid(),
                [&server](const std::optional<std::string>&) { server.turnEnded(); });
        } catch (const AppAgentSocketError& e) {
            print(stderr, std::string("[kinesto] ") + e.what() +
                              "; the host's turn-ended reaches this server over the session "
                              "bus only");
        }
    }
    return runBesideEventLoop(application, [&server] {
        server.run();
        return 0;
    });
}

int call(QCoreApplication& application, const Call& command, bool cursor) {
    Tools tools(cursor);
    return runBesideEventLoop(application, [&] {
        try {
            auto output = runKinestoCall(command.invocation, tools.service, [](double seconds) {
                torvane::platform::SystemClock::shared().sleep(seconds);
            });
            print(stdout, output.jsonText());
            return output.hasToolError ? 1 : 0;
        } catch (const KinestoCLIError& e) {
            return failure(e.errorDescription());
        } catch (const ComputerUseError& e) {
            return failure(e.errorDescription());
        }
    });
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
    const bool runsTools =
        std::holds_alternative<Mcp>(command) || std::holds_alternative<Call>(command);
    const bool cursor = runsTools && agentCursorShows();
    // The session bus, the accessibility bus and the X11 display are reached through Qt.
    std::unique_ptr<QCoreApplication> application =
        cursor ? std::make_unique<QGuiApplication>(argc, argv)
               : std::make_unique<QCoreApplication>(argc, argv);
    // Standard error carries errors; the layers' informational lines only when asked for.
    if (!qEnvironmentVariableIsSet("QT_LOGGING_RULES")) {
        QLoggingCategory::setFilterRules(QStringLiteral("*.info=false"));
    }
    if (std::holds_alternative<Mcp>(command)) {
        return serveMcp(*application, cursor);
    }
    if (auto* c = std::get_if<Call>(&command)) {
        return call(*application, *c, cursor);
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
