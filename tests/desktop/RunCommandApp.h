#pragma once
// The real app as a user starts it on the test desktop: the run command (scripts/run.sh) with
// the stand-in host and identity provider, fresh user folders and a keyring of the run's own.
// Shared by the desktop tests and benchmarks that meet the whole program. Header-only; the
// includer links Qt DBus and the desktop backends.

#include "platform/accessibility/AtspiAccessibility.h"
#include "platform/desktop/DesktopBackends.h"
#include "platform/windows/WindowServer.h"
#include "tests/desktop/ElementSearch.h"
#include "tests/desktop/PeerApp.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <xcb/xcb.h>

namespace torvane::testing {

inline std::string readText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// The app (`program`) that the run command `run` started; its setup run is not it.
inline std::optional<pid_t> runCommandApp(pid_t run, const QString& program) {
    const QString app = QFileInfo(program).canonicalFilePath();
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(run));
    for (const auto& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        std::istringstream ids(readText(tasks.filePath(task + "/children")));
        for (pid_t child; ids >> child;) {
            // The program first, then the command line: a child not yet turned into the app
            // still has the script's command line.
            if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(child)).canonicalFilePath() != app) {
                continue;
            }
            const auto arguments = readText(QStringLiteral("/proc/%1/cmdline").arg(child));
            if (!arguments.empty() && arguments.find("--setup") == std::string::npos) {
                return child;
            }
        }
    }
    return std::nullopt;
}

// A Home of `count` chats for the stand-in host (TORVANE_RUNTIME_SCENARIO): a question and its
// answer each, three a day back from the start of 2026. A folder sort steps every `sortStepMs`
// when given, else at the host's own pace (a step for each chat).
inline bool writeHomeScenario(const QString& path, int count,
                              std::optional<int> sortStepMs = std::nullopt) {
    std::string chats;
    for (int i = 0; i < count; ++i) {
        const auto when =
            QDateTime(QDate(2026, 1, 1), QTime(21, 0), Qt::UTC).addSecs(-8 * 3600 * i);
        const std::string at = when.toString(Qt::ISODate).toStdString();
        const std::string id = "chat-" + std::to_string(i);
        const std::string n = std::to_string(i);
        chats +=
            (i ? "," : "") + std::string(R"({"id":")") + id + R"(","title":"A chat about topic )" +
            n + R"(","createdAt":")" + at + R"(","updatedAt":")" + at +
            R"(","engagements":[],"entries":[],"isUnread":false,"messages":[)" + R"({"id":")" + id +
            R"(-q","role":"user","capturedLocalTime":"","text":"Please look into item )" + n +
            R"( for me.","createdAt":")" + at + R"("},)" + R"({"id":")" + id +
            R"(-a","role":"assistant","capturedLocalTime":"","text":"Here is what I found about item )" +
            n + R"(.","createdAt":")" + at + R"("}]})";
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    const std::string folders =
        sortStepMs ? R"(,"homeFolders":{"stepMs":)" + std::to_string(*sortStepMs) + "}" : "";
    file.write(QByteArray::fromStdString(R"({"chat":{"agent":false,"chats":[)" + chats + "]}" +
                                         folders + "}"));
    return true;
}

// Asks the window of `pid` named `title` to close, as the window manager's close button does
// (WM_DELETE_WINDOW); false when there is no such window.
inline bool closeWindowOf(pid_t pid, const std::string& title) {
    using namespace torvane::platform;
    std::optional<std::uint32_t> number;
    for (const auto& w : desktopBackends()
                             .windows->windowList(windows::onScreenOnly, 0)
                             .value_or(std::vector<windows::WindowInfo>{})) {
        if (w.ownerPID == pid && w.name == title && w.number) {
            number = w.number;
        }
    }
    if (!number) {
        return false;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    auto atom = [c](const char* name) {
        auto* reply =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return a;
    };
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = *number;
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, *number, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
    return true;
}

// Whether `pid` shows a window named `title` on screen.
inline bool showsWindow(pid_t pid, const std::string& title) {
    using namespace torvane::platform;
    for (const auto& w : desktopBackends()
                             .windows->windowList(windows::onScreenOnly, 0)
                             .value_or(std::vector<windows::WindowInfo>{})) {
        if (w.ownerPID == pid && w.name == title) {
            return true;
        }
    }
    return false;
}

class RunCommandApp {
public:
    struct Paths {
        QString program;   // build/bin/Torvane
        QString binaryDir; // the build folder
        QString sourceDir; // the checkout, for scripts/run.sh
    };
    struct Options {
        // The user has finished setup (and signs in with signIn()).
        bool setUp = false;
        // The stand-in host's scenario file; none for its default.
        QString scenario;
        // More of the app's environment, e.g. a log switch.
        std::map<std::string, std::string> environment;
        // More lines of the settings of a user who has finished setup, e.g. "key=value\n".
        std::string settings = {};
    };

    RunCommandApp(const Paths& paths, const Options& options)
        : paths_(paths) {
        for (const char* name :
             {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
            const QString folder = home_.filePath(QString::fromLatin1(name));
            QDir().mkpath(folder);
            ::setenv(name, folder.toLocal8Bit().constData(), 1);
        }
        if (options.setUp) {
            QDir().mkpath(home_.filePath("XDG_CONFIG_HOME/Torvane"));
            QFile settings(home_.filePath("XDG_CONFIG_HOME/Torvane/Torvane.conf"));
            if (settings.open(QIODevice::WriteOnly)) {
                // Past the walkthrough too: nothing of it holds the presses back.
                settings.write("[General]\nhasCompletedOnboarding=true\n"
                               "onboarding.firstSuggestionV2Completed=true\n");
                settings.write(options.settings.c_str());
            }
        }
        if (options.scenario.isEmpty()) {
            ::unsetenv("TORVANE_RUNTIME_SCENARIO");
        } else {
            ::setenv("TORVANE_RUNTIME_SCENARIO", options.scenario.toLocal8Bit().constData(), 1);
        }
        // A keyring of the run's own, in its folders: nothing signed in before.
        keyring_ = std::make_unique<PeerApp>(PeerApp::startKeyring());
        if (!waitUntil([] { return secretsServed(); })) {
            error_ = "the keyring did not start";
            return;
        }
        ::setenv("TORVANE_BUILD_DIR", paths.binaryDir.toLocal8Bit().constData(), 1);
        ::setenv("TORVANE_RUN_SKIP_BUILD", "1", 1);
        std::string env;
        for (const auto& [name, value] : options.environment) {
            env += name + "='" + value + "' ";
        }
        const std::string log = home_.filePath("app.log").toStdString();
        run_ = std::make_unique<PeerApp>(
            PeerApp::start("sh", {"-c", "exec env " + env + "bash \"$0\" 2>>'" + log + "'",
                                  QDir(paths.sourceDir).filePath("scripts/run.sh").toStdString()}));
        if (!waitUntil(
                [&] { return (app_ = runCommandApp(run_->pid(), paths.program)).has_value(); })) {
            error_ = "the run command started no app";
        }
    }
    ~RunCommandApp() {
        if (run_) {
            run_->stop();
        }
        keyring_.reset();
        // The next run's keyring takes the name only once this one has let it go.
        waitUntil([] { return !secretsServed(); });
    }

    std::optional<pid_t> app() const { return run_ ? app_ : std::nullopt; }
    const std::string& error() const { return error_; }
    std::string log() const { return readText(home_.filePath("app.log")); }
    bool logged(const std::string& line, std::chrono::milliseconds deadline) const {
        return waitUntil([&] { return log().find(line) != std::string::npos; }, deadline);
    }
    // Presses "Sign in with Google" through the accessibility bus.
    bool signIn() const { return press("Sign in with Google"); }
    // Presses the app window's button of that name through the accessibility bus, once it is
    // there and enabled (within `deadline`).
    bool press(const std::string& name,
               std::chrono::milliseconds deadline = std::chrono::seconds(30)) const {
        const auto& bus = *platform::desktopBackends().atspi;
        const auto window = waitForWindow(bus, *app_, "Torvane");
        if (!window) {
            return false;
        }
        std::optional<platform::ax::Element> button;
        const bool enabled = waitUntil(
            [&] {
                button = findElement(bus, *window, "AXButton", name);
                if (!button) {
                    return false;
                }
                const auto read = bus.copyAttributeValue(*button, "AXEnabled");
                const auto* on = read.value ? std::get_if<bool>(&*read.value) : nullptr;
                return on && *on;
            },
            deadline);
        return enabled && bus.performAction(*button, "AXPress") == platform::ax::AXError::success;
    }
    // Ends the run command, which quits the app in order; how it ended.
    ProcessEnding stop() {
        auto ending = run_ ? run_->stop() : ProcessEnding{};
        return ending;
    }

private:
    Paths paths_;
    QTemporaryDir home_;
    std::unique_ptr<PeerApp> keyring_;
    std::unique_ptr<PeerApp> run_;
    std::optional<pid_t> app_;
    std::string error_;
};

} // namespace torvane::testing
