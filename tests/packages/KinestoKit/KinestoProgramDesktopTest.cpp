// The kinesto program as a user runs it on the test desktop: the doctor, a snapshot of the
// test app launched in the background from its desktop entry, the app listing, the desktop's
// attention requests of that app, an MCP session that drives the app with the agent cursor
// and ends with the host's turn, call sequences that reuse their first snapshot, and the
// fixture app read from its state file and driven by commands over the session bus.

#include "KinestoKit/cursor/VisualCursorSupport.h"
#include "KinestoKit/program/FixtureBridge.h"
#include "KinestoKit/program/KinestoCLI.h"
#include "platform/desktop/DesktopBackends.h"
#include "platform/desktopapps/LinuxDesktopApps.h"
#include "tests/desktop/PeerApp.h"
#include "tests/packages/KinestoKit/ProgramSupport.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <boost/json.hpp>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <xcb/xcb.h>

using namespace torvane::platform;
using torvane::testing::waitUntil;
namespace fs = std::filesystem;
namespace json = boost::json;
using kinesto::testing::kinestoPath;
using kinesto::testing::runKinesto;

namespace {

// A `kinesto mcp` process and its client's side of the conversation.
class McpSession {
public:
    explicit McpSession(const QProcessEnvironment& environment) {
        process_.setProcessEnvironment(environment);
        process_.start(kinestoPath(), {"mcp"});
    }
    ~McpSession() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }

    // Sends one request and waits for its reply line.
    json::object request(const std::string& method, json::object params = {}) {
        json::object message{{"jsonrpc", "2.0"}, {"id", ++id_}, {"method", method}};
        if (!params.empty()) {
            message["params"] = std::move(params);
        }
        process_.write(QByteArray::fromStdString(json::serialize(message) + "\n"));
        QByteArray line;
        waitUntil(
            [&] {
                process_.waitForReadyRead(100);
                if (!process_.canReadLine()) {
                    return false;
                }
                line = process_.readLine();
                return true;
            },
            std::chrono::seconds(120));
        if (line.isEmpty()) {
            ADD_FAILURE() << "no reply to " << method << "; standard error:\n"
                          << process_.readAllStandardError().toStdString();
            return {};
        }
        auto reply = json::parse(line.toStdString()).as_object();
        EXPECT_EQ(reply.at("id"), id_) << line.toStdString();
        return reply.at("result").as_object();
    }
    // A tool call's text; a result that is an error fails the test.
    std::string call(const std::string& tool, json::object arguments) {
        auto result = request("tools/call", {{"name", tool}, {"arguments", std::move(arguments)}});
        auto text = std::string(result.at("content").at(0).at("text").as_string());
        EXPECT_EQ(result.at("isError"), false) << tool << ": " << text;
        return text;
    }
    // Sends one line as it is (a notification, a request whose answer is read later).
    void send(const json::object& message) {
        process_.write(QByteArray::fromStdString(json::serialize(message) + "\n"));
    }
    // The next line the server writes; empty when none comes within the deadline.
    std::string nextLine(std::chrono::milliseconds deadline = std::chrono::seconds(60)) {
        QByteArray line;
        waitUntil(
            [&] {
                if (!process_.canReadLine()) {
                    process_.waitForReadyRead(100);
                }
                if (!process_.canReadLine()) {
                    return false;
                }
                line = process_.readLine();
                return true;
            },
            deadline);
        return line.toStdString();
    }
    // A tool call's answer: whether it is an error, and its text.
    std::pair<bool, std::string> result(const std::string& tool, json::object arguments) {
        auto result = request("tools/call", {{"name", tool}, {"arguments", std::move(arguments)}});
        if (result.empty()) {
            return {true, "no reply"};
        }
        return {result.at("isError").as_bool(),
                std::string(result.at("content").at(0).at("text").as_string())};
    }
    std::int64_t lastID() const { return id_; }
    void skipIDs(std::int64_t n) { id_ += n; }

    // Ends the input; the server's exit status, -1 when a signal ended it or it did not end.
    int close() {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(60000)) {
            return -1;
        }
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }

private:
    QProcess process_;
    std::int64_t id_ = 0;
};

// The menus of a process open on the screen: its mapped override-redirect windows (the X11
// popups toolkits show menus in) whose owner is the process.
int openMenus(int pid) {
    auto* c = xcb_connect(nullptr, nullptr);
    int count = 0;
    auto* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, screen->root), nullptr);
    auto pidAtom = [&] {
        auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 11, "_NET_WM_PID"), nullptr);
        xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    }();
    if (tree) {
        auto* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            auto* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]),
                                                      nullptr);
            auto* p = xcb_get_property_reply(
                c, xcb_get_property(c, 0, children[i], pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
            bool owned = p && xcb_get_property_value_length(p) == 4 &&
                         *static_cast<std::uint32_t*>(xcb_get_property_value(p)) == unsigned(pid);
            if (a && a->override_redirect && a->map_state == XCB_MAP_STATE_VIEWABLE && owned) {
                ++count;
            }
            std::free(a);
            std::free(p);
        }
        std::free(tree);
    }
    xcb_disconnect(c);
    return count;
}

// The process of the window the window manager made active; -1 when none is.
int activeWindowPID() {
    auto* c = xcb_connect(nullptr, nullptr);
    auto* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    auto atom = [&](const char* name) {
        auto* r = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
        xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    };
    auto cardinal = [&](xcb_window_t w, xcb_atom_t name, xcb_atom_t type) -> std::int64_t {
        auto* p = xcb_get_property_reply(c, xcb_get_property(c, 0, w, name, type, 0, 1), nullptr);
        std::int64_t v = p && xcb_get_property_value_length(p) == 4
                             ? *static_cast<std::uint32_t*>(xcb_get_property_value(p))
                             : -1;
        std::free(p);
        return v;
    };
    auto active = cardinal(screen->root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
    int pid = active > 0
                  ? int(cardinal(xcb_window_t(active), atom("_NET_WM_PID"), XCB_ATOM_CARDINAL))
                  : -1;
    xcb_disconnect(c);
    return pid;
}

// The process id a tool's answer shows ("App=... (pid N)").
int pidIn(const std::string& text) {
    std::smatch m;
    return std::regex_search(text, m, std::regex("\\(pid ([0-9]+)\\)")) ? std::stoi(m[1]) : -1;
}

// Whether a process has ended: gone, or a zombie not yet reaped. Its stat file can vanish while
// it is read, and the read then fails ("No such process"), which also means it ended.
bool hasEnded(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    try {
        text.assign(std::istreambuf_iterator<char>(stat), std::istreambuf_iterator<char>());
    } catch (const std::ios_base::failure&) {
        return true;
    }
    const auto close = text.rfind(')');
    return close == std::string::npos || text.substr(close + 2, 1) == "Z";
}

// The number an outline line gives the first element whose line matches.
std::string indexOf(const std::string& tree, const std::string& pattern) {
    std::smatch m;
    if (!std::regex_search(tree, m, std::regex("(^|\n)\t*[~+]? ?(\\d+) [^\n]*" + pattern))) {
        ADD_FAILURE() << "no " << pattern << " in\n" << tree;
        return "-1";
    }
    return m[2].str();
}

// The agent cursor's phase as its observation file gives it; none before the first record.
std::optional<std::string> cursorPhase(const fs::path& file) {
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
        return kinesto::VisualCursorObservation::decode(text).phase;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

class KinestoProgram : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/kinesto-data-XXXXXX";
        data_ = ::mkdtemp(name);
        fs::create_directories(data_ / "applications");
        std::ofstream(data_ / "applications" / "dev.torvane.KinestoTestApp.desktop")
            << "[Desktop Entry]\nType=Application\nName=Kinesto Test App\n"
            << "Exec=" << qgetenv("TORVANE_TEST_APP").toStdString()
            << " --rows 5 --title \"Kinesto Test App\"\n";
        environment_ = QProcessEnvironment::systemEnvironment();
        environment_.insert("XDG_DATA_HOME", QString::fromStdString(data_.string()));
        environment_.insert("XDG_DATA_DIRS", QString::fromStdString((data_ / "none").string()));
    }
    void TearDown() override {
        for (int pid : launched_) {
            ::kill(pid, SIGTERM);
        }
        fs::remove_all(data_);
    }
    // Remembers the test app that a tool's answer shows, to end it with the test.
    void noteLaunched(const std::string& text) {
        std::smatch pid;
        if (std::regex_search(
                text, pid, std::regex("App=dev\\.torvane\\.KinestoTestApp \\(pid ([0-9]+)\\)"))) {
            launched_.push_back(std::stoi(pid[1]));
        }
    }

    fs::path data_;
    QProcessEnvironment environment_;
    std::vector<int> launched_;
};

} // namespace

TEST_F(KinestoProgram, TheDoctorFindsWhatComputerUseNeeds) {
    auto run = runKinesto({"doctor"}, environment_);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')),
              "Permissions: accessibility=granted, screenRecording=granted");
    EXPECT_NE(run.out.find("\nSynthetic input (XTEST): ok\n"), std::string::npos) << run.out;

    auto noDisplay = environment_;
    noDisplay.remove("DISPLAY");
    run = runKinesto({"doctor"}, noDisplay);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("Display: DISPLAY is not set."), std::string::npos) << run.out;
}

TEST_F(KinestoProgram, ASnapshotLaunchesTheAppInTheBackgroundAndTheListingShowsIt) {
    auto run = runKinesto({"snapshot", "--max-tree-depth", "4", "kinesto test app"}, environment_);
    std::smatch pid;
    ASSERT_TRUE(std::regex_search(
        run.out, pid, std::regex("App=dev\\.torvane\\.KinestoTestApp \\(pid ([0-9]+)\\)")))
        << run.out << run.err;
    // The match points into this run's output, which the next run replaces.
    const std::string launched = pid[1];
    launched_.push_back(std::stoi(launched));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\", App: Kinesto Test App.\n"), std::string::npos) << run.out;

    run = runKinesto({"list-apps"}, environment_);
    EXPECT_EQ(run.status, 0) << run.err;
    // Nothing else was in front of the test desktop, so the app may have come to the front.
    const std::string line = "Kinesto Test App \u2014 dev.torvane.KinestoTestApp [";
    auto at = run.out.find(line);
    ASSERT_NE(at, std::string::npos) << run.out;
    auto flags = run.out.substr(at + line.size(), run.out.find('\n', at) - at - line.size());
    EXPECT_TRUE(flags == "running]" || flags == "frontmost, running]") << flags;

    // Found again by its identifier, in any letter case, without a second launch.
    run = runKinesto({"snapshot", "DEV.TORVANE.KINESTOTESTAPP"}, environment_);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("(pid " + launched + ")"), std::string::npos) << run.out << run.err;

    run = runKinesto({"snapshot", "com.bitwarden.desktop"}, environment_);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Computer Use is not allowed to use the app 'com.bitwarden.desktop' for "
                       "safety reasons.\n");
}

TEST_F(KinestoProgram, AnAppsAttentionRequestIsSeenAndWithdrawn) {
    auto app = torvane::testing::PeerApp::startTestApp({"--rows", "5", "--title", "Attention"});
    const auto& backends = desktopBackends();
    auto apps = desktopapps::LinuxDesktopApps::connect(backends.accessibility);
    ASSERT_TRUE(apps);
    ASSERT_TRUE(waitUntil([&] { return apps->hasWindow(app.pid()); }));
    EXPECT_FALSE(apps->wantsAttention(app.pid()));

    // The app asks for attention the ICCCM way: the urgency bit of its WM_HINTS.
    auto* conn = xcb_connect(nullptr, nullptr);
    auto windows = backends.windows->windowList(windows::allWindows, 0)
                       .value_or(std::vector<windows::WindowInfo>{});
    std::optional<std::uint32_t> window;
    for (auto& w : windows) {
        if (w.ownerPID == app.pid() && w.name == "Attention") {
            window = w.number;
        }
    }
    ASSERT_TRUE(window);
    std::uint32_t hints[9] = {1u << 8};
    xcb_change_property(conn, XCB_PROP_MODE_REPLACE, *window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS,
                        32, 9, hints);
    xcb_flush(conn);
    EXPECT_TRUE(waitUntil([&] { return apps->wantsAttention(app.pid()); }));
    apps->cancel(app.pid());
    EXPECT_TRUE(waitUntil([&] { return !apps->wantsAttention(app.pid()); }));
    xcb_disconnect(conn);

    auto processes = apps->runningProcesses();
    auto it =
        std::find_if(processes.begin(), processes.end(),
                     [&](const desktopapps::RunningProcess& p) { return p.pid == app.pid(); });
    ASSERT_NE(it, processes.end());
    EXPECT_TRUE(it->hasNormalWindow);
    EXPECT_EQ(it->windowClasses, (std::vector<std::string>{"torvane-test-app"}));
    EXPECT_TRUE(it->launchDate);
}

TEST_F(KinestoProgram, AnMcpSessionDrivesTheAppWithTheCursorUntilTheHostsTurnEnds) {
    const auto observation = data_ / "cursor.json";
    auto environment = environment_;
    environment.insert("KINESTO_VISUAL_CURSOR_OBSERVATION_FILE",
                       QString::fromStdString(observation.string()));
    environment.insert("KINESTO_AGENT_SOCKET_NAMESPACE", "mcp-session-test");
    McpSession session(environment);

    auto hello = session.request("initialize", {{"protocolVersion", "2024-11-05"}});
    EXPECT_EQ(hello.at("protocolVersion"), "2025-03-26");
    EXPECT_EQ(session.request("tools/list").at("tools").as_array().size(), 10u);

    // The app is launched in the background from its desktop entry.
    auto tree = session.call("get_app_state", {{"app", "Kinesto Test App"}});
    noteLaunched(tree);
    ASSERT_EQ(launched_.size(), 1u) << tree;
    auto after = session.call("click", {{"app", "Kinesto Test App"},
                                        {"element_index", indexOf(tree, "button Increment")}});
    EXPECT_NE(after.find("Count: 1"), std::string::npos) << after;
    // The same session's indexes reach the field; the answer is a diff against the last text.
    after = session.call("set_value", {{"app", "dev.torvane.KinestoTestApp"},
                                       {"element_index", indexOf(tree, "text field .*Name")},
                                       {"value", "Grace"}});
    EXPECT_NE(after.find("The following is a diff"), std::string::npos) << after;
    EXPECT_NE(after.find("Grace"), std::string::npos) << after;

    // The cursor showed where the agent acted; the host's turn-ended, through the session's
    // agent socket alone (the command has no session bus to fall back on), puts it away.
    EXPECT_TRUE(waitUntil([&] { return cursorPhase(observation).value_or("hidden") != "hidden"; }));
    const auto socket = fs::path(qgetenv("XDG_RUNTIME_DIR").toStdString()) / "kinesto" /
                        kinesto::kinestoAppAgentSocketFileName("mcp-session-test");
    EXPECT_TRUE(fs::is_socket(socket)) << socket;
    auto noBus = environment;
    noBus.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    auto run = runKinesto({"turn-ended", "{\"type\":\"agent-turn-complete\"}"}, noBus);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(waitUntil([&] { return cursorPhase(observation) == "hidden"; }))
        << cursorPhase(observation).value_or("no record");

    // A host that names no session reaches every server over the session bus.
    session.call("click", {{"app", "Kinesto Test App"},
                           {"element_index", indexOf(tree, "button Increment")}});
    EXPECT_TRUE(waitUntil([&] { return cursorPhase(observation) != "hidden"; }));
    run = runKinesto({"turn-ended"}, environment_);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(waitUntil([&] { return cursorPhase(observation) == "hidden"; }));

    auto apps = session.call("list_apps", {});
    EXPECT_NE(apps.find("Kinesto Test App \u2014 dev.torvane.KinestoTestApp ["), std::string::npos)
        << apps;
    EXPECT_EQ(session.close(), 0);
    EXPECT_FALSE(fs::exists(socket));
}

TEST_F(KinestoProgram, ACallSequenceReusesTheIndexesOfItsFirstSnapshot) {
    auto environment = environment_;
    environment.insert("KINESTO_VISUAL_CURSOR", "off");
    auto first = runKinesto({"call", "get_app_state", "--args", R"({"app":"Kinesto Test App"})"},
                            environment);
    noteLaunched(first.out);
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    auto text = json::parse(first.out).at("content").at(0).at("text").as_string();
    auto increment = indexOf(std::string(text), "button Increment");

    // A new process numbers the same tree the same way, and keeps its numbers for the calls
    // that follow in it.
    const auto calls = R"([{"tool":"get_app_state","args":{"app":"Kinesto Test App"}},)"
                       R"({"tool":"click","args":{"app":"Kinesto Test App","element_index":")" +
                       increment +
                       R"("}},)"
                       R"({"name":"click","arguments":{"app":"Kinesto Test App",)"
                       R"("element_index":"999999"}},{"tool":"list_apps"}])";
    auto run =
        runKinesto({"call", "--calls", QString::fromStdString(calls), "--sleep", "0"}, environment);
    EXPECT_EQ(run.status, 1) << run.err;
    auto results = json::parse(run.out).as_array();
    ASSERT_EQ(results.size(), 3u) << run.out;
    auto clicked = results[1].at("result");
    EXPECT_EQ(clicked.at("isError"), false);
    EXPECT_NE(std::string(clicked.at("content").at(0).at("text").as_string()).find("Count: 1"),
              std::string::npos);
    EXPECT_EQ(results[2], (json::object{{"tool", "click"},
                                        {"result",
                                         {{"content",
                                           {{{"type", "text"},
                                             {"text", "invalidArguments(\"unknown "
                                                      "element_index '999999'\")"}}}},
                                          {"isError", true}}}}));
}

TEST_F(KinestoProgram, TheFixtureAppIsReadFromItsStateAndDrivenOverTheSessionBus) {
    // An app named as the fixture, whose window the fixture's state file stands for.
    std::ofstream(data_ / "applications" / "KinestoFixture.desktop")
        << "[Desktop Entry]\nType=Application\nName=KinestoFixture\n"
        << "Exec=" << qgetenv("TORVANE_TEST_APP").toStdString() << " --title KinestoFixture\n";
    using kinesto::FixtureElementState;
    kinesto::FixtureAppState state;
    state.windowTitle = "Fixture Window";
    state.windowBounds = {40, 40, 400, 300};
    state.focusedIdentifier = "fixture-input";
    state.elements = {
        FixtureElementState{
            "fixture-window", 1, "AXWindow", std::nullopt, std::nullopt, {}, {0, 0, 400, 300}},
        FixtureElementState{"fixture-button",
                            2,
                            "AXButton",
                            "Press Me",
                            std::nullopt,
                            {"AXPress"},
                            {10, 10, 100, 30}},
        FixtureElementState{"fixture-input", 3, "AXTextField", "Name", "", {}, {10, 50, 200, 30}},
    };
    kinesto::FixtureBridge::writeState(state);
    std::vector<kinesto::FixtureCommand> heard;
    auto listening = kinesto::FixtureBridge::observeCommands(
        [&](const kinesto::FixtureCommand& command) { heard.push_back(command); });

    auto environment = environment_;
    environment.insert("KINESTO_VISUAL_CURSOR", "off");
    auto first =
        runKinesto({"call", "get_app_state", "--args", R"({"app":"KinestoFixture"})"}, environment);
    std::smatch pid;
    if (std::regex_search(first.out, pid, std::regex("\\(pid ([0-9]+)\\)"))) {
        launched_.push_back(std::stoi(pid[1]));
    }
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    const std::string tree(json::parse(first.out).at("content").at(0).at("text").as_string());
    EXPECT_NE(tree.find("Window: \"Fixture Window\", App: KinestoFixture."), std::string::npos)
        << tree;
    auto run = runKinesto(
        {"call", "--sleep", "0", "--calls",
         QString::fromStdString(
             R"([{"tool":"click","args":{"app":"KinestoFixture","element_index":")" +
             indexOf(tree, "AXButton Press Me") +
             R"("}},{"tool":"type_text","args":{"app":"KinestoFixture","text":"hi"}}])")},
        environment);
    fs::remove_all(kinesto::FixtureBridge::stateDirectory());
    EXPECT_EQ(run.status, 0) << run.out << run.err;

    // The commands reached this process, the fixture's side, over the session bus.
    EXPECT_TRUE(waitUntil([&] {
        QCoreApplication::processEvents();
        return heard.size() == 2;
    })) << heard.size();
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].kind, "click");
    EXPECT_EQ(heard[0].identifier, "fixture-button");
    EXPECT_EQ(heard[1].kind, "type_text");
    EXPECT_EQ(heard[1].identifier, "fixture-input");
    EXPECT_EQ(heard[1].value, "hi");
}

int main(int argc, char** argv) {
    return torvane::testing::runDesktopTests(argc, argv);
}

TEST_F(KinestoProgram, AnMcpClientGetsNoReplyToANotificationAndNoneToACancelledCall) {
    McpSession mcp(environment_);
    mcp.request("initialize", {{"protocolVersion", "2025-03-26"}});
    // Notifications, known and unknown, and a cancellation of a request never sent.
    for (const char* method : {"notifications/initialized", "notifications/roots/list_changed",
                               "notifications/progress"}) {
        mcp.send({{"jsonrpc", "2.0"}, {"method", method}});
    }
    mcp.send({{"jsonrpc", "2.0"},
              {"method", "notifications/cancelled"},
              {"params", {{"requestId", 999}, {"reason", "never sent"}}}});
    // A call that takes seconds (an app looked for in vain), cancelled as a client's time-out
    // cancels it; then a ping. The first line the client reads is the ping's answer.
    mcp.skipIDs(1);
    const auto slow = mcp.lastID();
    mcp.send({{"jsonrpc", "2.0"},
              {"id", slow},
              {"method", "tools/call"},
              {"params",
               {{"name", "get_app_state"}, {"arguments", {{"app", "No Such App Anywhere"}}}}}});
    mcp.send({{"jsonrpc", "2.0"},
              {"method", "notifications/cancelled"},
              {"params", {{"requestId", slow}, {"reason", "Request timed out"}}}});
    mcp.send({{"jsonrpc", "2.0"}, {"id", "after"}, {"method", "ping"}});
    auto line = mcp.nextLine();
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(json::parse(line), json::parse(R"({"jsonrpc":"2.0","id":"after","result":{}})"));
    // Nothing else follows: the cancelled call's late answer was dropped.
    mcp.send({{"jsonrpc", "2.0"}, {"id", "last"}, {"method", "ping"}});
    EXPECT_EQ(json::parse(mcp.nextLine()),
              json::parse(R"({"jsonrpc":"2.0","id":"last","result":{}})"));
    EXPECT_EQ(mcp.close(), 0);
}

TEST_F(KinestoProgram, WithoutTheSessionOrTheAccessibilityBusTheCommandsSayWhatIsMissing) {
    struct Case {
        const char* name;
        std::vector<std::pair<QString, QString>> set;
        std::string starts;
    };
    const Case cases[] = {
        {"no session bus",
         {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"}},
         "No session bus ("},
        {"no accessibility bus",
         {{"AT_SPI_BUS_ADDRESS", "unix:path=/nonexistent/a11y"}},
         "No accessibility bus ("},
    };
    for (auto& c : cases) {
        auto environment = environment_;
        environment.remove("AT_SPI_BUS_ADDRESS");
        for (auto& [name, value] : c.set) {
            environment.insert(name, value);
        }
        for (const QStringList& arguments :
             {QStringList{"list-apps"}, QStringList{"snapshot", "Mousepad"}}) {
            auto run = runKinesto(arguments, environment);
            EXPECT_EQ(run.status, 1) << c.name;
            EXPECT_EQ(run.err.rfind(c.starts, 0), 0u) << c.name << ": " << run.err;
            EXPECT_NE(run.err.find("an MCP client passes it in the \"env\""), std::string::npos)
                << run.err;
        }
    }
}

TEST_F(KinestoProgram, RealGtkAndQtEditorsAreReadAndDrivenThroughTheirOwnInterfaces) {
    // Mousepad (GTK 3) and FeatherPad (Qt 5 Widgets), launched by name from their desktop
    // entries (Mousepad's settings entry runs the same program and comes first in scan order).
    auto environment = environment_;
    environment.insert("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
    struct Editor {
        const char* name;
        const char* editMenu; // the outline's Edit menu
    };
    for (const Editor& editor :
         {Editor{"Mousepad", "menu Edit"}, Editor{"FeatherPad", "menu item Edit\n"}}) {
        SCOPED_TRACE(editor.name);
        McpSession mcp(environment);
        auto state = mcp.call("get_app_state", {{"app", editor.name}});
        const int pid = pidIn(state);
        ASSERT_GT(pid, 0) << state;
        launched_.push_back(pid);
        EXPECT_NE(state.find(std::string("App: ") + editor.name + "."), std::string::npos) << state;
        auto window =
            state.substr(state.find("Window: "), state.find('\n', state.find("Window: ")));
        EXPECT_EQ(window.find("Preferences"), std::string::npos) << "the settings entry ran";
        // The editor has the focus, found as accessibility clients find it.
        auto document = indexOf(state, "text area");
        EXPECT_NE(state.find("The focused UI element is " + document + " text area"),
                  std::string::npos)
            << state;

        // Typing, then selecting a word where nothing is selected yet.
        mcp.call("type_text", {{"app", editor.name}, {"text", "hello brave world"}});
        auto selected = mcp.call(
            "select_text", {{"app", editor.name}, {"element_index", document}, {"text", "brave"}});
        EXPECT_NE(selected.find("Selected text: [brave]"), std::string::npos) << selected;

        // Scrolling through the document's scroll bar, and saying so when nothing moves.
        std::string lines;
        for (int i = 0; i < 150; ++i) {
            lines += "\nline " + std::to_string(i);
        }
        mcp.call("type_text", {{"app", editor.name}, {"text", lines}});
        // Up to the top, where a further scroll moves nothing and says so; then down a page.
        bool atTop = false;
        std::string text;
        for (int i = 0; i < 5 && !atTop; ++i) {
            std::tie(atTop, text) = mcp.result("scroll", {{"app", editor.name},
                                                          {"element_index", document},
                                                          {"direction", "up"},
                                                          {"pages", 100}});
        }
        EXPECT_TRUE(atTop) << text;
        EXPECT_NE(text.find("scroll up moved nothing: the scroll bar of element " + document),
                  std::string::npos)
            << text;
        auto scrolled = mcp.call("scroll", {{"app", editor.name},
                                            {"element_index", document},
                                            {"direction", "down"},
                                            {"pages", 1}});
        EXPECT_NE(scrolled.find(" scroll bar "), std::string::npos) << scrolled;

        // A menu opened by a click is closed by Escape.
        state = mcp.call("get_app_state", {{"app", editor.name}, {"disableDiff", true}});
        mcp.call("click",
                 {{"app", editor.name}, {"element_index", indexOf(state, editor.editMenu)}});
        EXPECT_TRUE(waitUntil([&] { return openMenus(pid) > 0; })) << "no menu opened";
        mcp.call("press_key", {{"app", editor.name}, {"key", "Escape"}});
        EXPECT_TRUE(waitUntil([&] { return openMenus(pid) == 0; })) << "the menu stayed open";

        // Behind another app's window the editor keeps the app's focus, and takes typing.
        auto cover = torvane::testing::PeerApp::startTestApp(
            {"--title", "Cover", "--size", "700x500", "--pos", "0,0"});
        ASSERT_TRUE(waitUntil([&] { return activeWindowPID() == int(cover.pid()); }));
        state = mcp.call("get_app_state", {{"app", editor.name}, {"disableDiff", true}});
        document = indexOf(state, "text area");
        EXPECT_NE(state.find("The focused UI element is " + document + " text area"),
                  std::string::npos)
            << state;
        auto [typeError, typed] =
            mcp.result("type_text", {{"app", editor.name}, {"text", " from behind"}});
        EXPECT_FALSE(typeError) << typed;
        selected =
            mcp.call("select_text",
                     {{"app", editor.name}, {"element_index", document}, {"text", "from behind"}});
        EXPECT_NE(selected.find("Selected text: [from behind]"), std::string::npos) << selected;
        cover.stop();
        EXPECT_EQ(mcp.close(), 0);
        // The next editor starts with nothing in front of it.
        ::kill(pid, SIGKILL);
        EXPECT_TRUE(waitUntil([&] { return hasEnded(pid); }));
    }
}

TEST_F(KinestoProgram, AMenuShortcutRunsItsMenuItemAndADialogThatEndsIsAnsweredAsDone) {
    // The test app's File > New has the shortcut Ctrl+N, which no key press reaches: only
    // pressing the menu item runs it.
    // Under a program name of its own, so that no other test app of this desktop is taken.
    const auto program = data_ / "shortcut-test-app";
    fs::copy_file(qgetenv("TORVANE_TEST_APP").toStdString(), program);
    auto app = torvane::testing::PeerApp::start(program.string(), {"--rows", "5"});
    McpSession mcp(environment_);
    ASSERT_TRUE(waitUntil([&] {
        return !mcp.result("get_app_state", {{"app", "shortcut-test-app"}}).first;
    }));
    mcp.call("press_key",
             {{"app", "shortcut-test-app"}, {"key", "ctrl+n"}, {"key_method", "sky_key"}});
    auto line = app.waitForLine("menu New", std::chrono::seconds(20));
    EXPECT_TRUE(line) << "the menu item did not run";

    // zenity's entry dialog ends when its OK is clicked, printing the entry.
    auto zenity = torvane::testing::PeerApp::start("zenity", {"--entry", "--text", "Name?"});
    std::string state;
    ASSERT_TRUE(waitUntil([&] {
        auto [error, text] = mcp.result("get_app_state", {{"app", "zenity"}});
        state = text;
        return !error && text.find("button OK") != std::string::npos;
    })) << state;
    mcp.call(
        "set_value",
        {{"app", "zenity"}, {"element_index", indexOf(state, "text field")}, {"value", "Ada"}});
    auto [error, text] =
        mcp.result("click", {{"app", "zenity"}, {"element_index", indexOf(state, "button OK")}});
    EXPECT_FALSE(error) << text;
    EXPECT_EQ(text, "Done. zenity is no longer running: the app quit or closed its last window "
                    "after the action.");
    EXPECT_TRUE(zenity.waitForLine("Ada", std::chrono::seconds(10)));

    // A dialog kept off the accessibility bus is told apart from one without a window.
    auto hidden = torvane::testing::PeerApp::start(
        "env", {"NO_AT_BRIDGE=1", "zenity", "--entry", "--text", "Hidden"});
    std::tie(error, text) = mcp.result("get_app_state", {{"app", "zenity"}});
    ASSERT_TRUE(waitUntil([&] {
        std::tie(error, text) = mcp.result("get_app_state", {{"app", "zenity"}});
        return text.find("not on the accessibility bus") != std::string::npos;
    })) << text;
    EXPECT_TRUE(error);
    EXPECT_NE(text.find("NO_AT_BRIDGE=1"), std::string::npos);
    EXPECT_EQ(mcp.close(), 0);
}

TEST_F(KinestoProgram, RealEditorsAreToldOffTheBusRunAMenuShortcutThroughTheMenuAndQuitAsDone) {
    // Mousepad (GTK 3) and FeatherPad (Qt 5 Widgets), each alone on the desktop: both are
    // single-instance apps, so a second start would hand over to the first.
    auto environment = environment_;
    environment.insert("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
    // The documents open in the window: its tabs, each an untitled document here.
    auto documents = [](const std::string& tree) {
        static const std::regex tab("(^|\n)\t*\\d+ tab (\\(selected\\) )?Untitled");
        return std::distance(std::sregex_iterator(tree.begin(), tree.end(), tab),
                             std::sregex_iterator());
    };
    struct Editor {
        const char* name;
        const char* program;
    };
    for (const Editor& editor :
         {Editor{"Mousepad", "mousepad"}, Editor{"FeatherPad", "featherpad"}}) {
        const char* name = editor.name;
        SCOPED_TRACE(name);
        McpSession mcp(environment);

        // Started where the accessibility bus cannot be reached (GTK takes its address from
        // the environment, Qt 5 asks the session bus for it), its window is on screen but
        // nothing of it is on the bus: the answer says so and names the switches.
        {
            auto offBus = torvane::testing::PeerApp::start(
                "env", {"AT_SPI_BUS_ADDRESS=unix:path=/nonexistent/a11y",
                        "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus", editor.program});
            // Asked before its window is up, the app would be launched anew.
            ASSERT_TRUE(waitUntil([&] { return activeWindowPID() == int(offBus.pid()); },
                                  std::chrono::seconds(60)));
            auto [error, text] = mcp.result("get_app_state", {{"app", name}});
            EXPECT_TRUE(error) << text;
            EXPECT_EQ(text.rfind(std::string(name) +
                                     " has a window on screen but is not on the accessibility bus",
                                 0),
                      0u)
                << text;
            EXPECT_NE(text.find("NO_AT_BRIDGE=1"), std::string::npos) << text;
            EXPECT_NE(text.find("QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1"), std::string::npos) << text;
            offBus.stop(std::chrono::seconds(20));
        }

        // Launched by name on the bus. Its File > New has the shortcut Ctrl+N, which the
        // keyboard dispatcher reads off the menu item and runs by pressing it.
        auto state = mcp.call("get_app_state", {{"app", name}});
        const int pid = pidIn(state);
        ASSERT_GT(pid, 0) << state;
        launched_.push_back(pid);
        const auto before = documents(state);
        mcp.call("press_key", {{"app", name}, {"key", "ctrl+n"}, {"key_method", "sky_key"}});
        EXPECT_TRUE(waitUntil(
            [&] {
                state = mcp.call("get_app_state", {{"app", name}, {"disableDiff", true}});
                return documents(state) == std::max<std::ptrdiff_t>(before, 1) + 1;
            },
            std::chrono::seconds(60)))
            << state;

        // File > Quit ends the app, with nothing unsaved to ask about: the click is answered
        // as done, not as a failure to find the app afterwards.
        auto [error, text] = mcp.result(
            "click", {{"app", name}, {"element_index", indexOf(state, "menu item Quit")}});
        EXPECT_FALSE(error) << text;
        EXPECT_EQ(text, std::string("Done. ") + name +
                            " is no longer running: the app quit or closed its last window after "
                            "the action.");
        EXPECT_TRUE(waitUntil([&] { return hasEnded(pid); }, std::chrono::seconds(30)));
        EXPECT_EQ(mcp.close(), 0);
    }
}
