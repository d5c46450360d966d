// The platform router through the real link: the stand-in host, scripted, sends platform
// requests and the tests read the answer lines it received. The desktop is simulated.

#include "Torvane/session/router/NativePlatformRouter.h"

#include "Torvane/core/Errors.h"
#include "tests/Torvane/capture/CaptureTestSupport.h"
#include "tests/Torvane/runtime/RuntimeTestSupport.h"

#include <QJsonObject>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace torvane;
using namespace torvane::runtime;
using namespace torvane::runtime::testing;
using platform::workspace::LaunchRequest;
using platform::workspace::SimulatedWorkspace;

namespace fs = std::filesystem;

namespace {

constexpr const char* keychainService = "app.torvane.router-test";

class RouterTest : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        char pattern[] = "/tmp/torvane-router-test-XXXXXX";
        workDir = mkdtemp(pattern);
        client = std::make_unique<RuntimeClient>(std::make_shared<ManualTimerSource>());
        client->start(standInHost(sourceDir));

        NativePlatformRouter::Services services;
        services.capture = sim.platform();
        services.tap = &sim.tap;
        services.input = &sim.input;
        auto login = std::make_unique<platform::session::SimulatedLoginSession>();
        this->login = login.get();
        services.loginSession = std::move(login);
        auto workspace = std::make_unique<SimulatedWorkspace>();
        this->workspace = workspace.get();
        services.workspace = std::move(workspace);
        services.keychain = std::make_unique<identity::KeychainStore>(
            keychain, platform::AppBundle(
                          std::nullopt, QJsonObject{{"TorvaneKeychainService", keychainService}}));
        router = std::make_unique<NativePlatformRouter>(*client, std::move(services));
        QPointer<NativePlatformRouter> r(router.get());
        client->setPlatformHandler([r](std::string method, std::optional<JSONValue> params) {
            return forward(r, std::move(method), std::move(params));
        });
    }

    void TearDown() override {
        router.reset();
        stopHostCleanly(*client);
        client.reset();
        fs::remove_all(workDir);
    }

    static QCoro::Task<std::optional<JSONValue>> forward(QPointer<NativePlatformRouter> router,
                                                         std::string method,
                                                         std::optional<JSONValue> params) {
        auto handled = router->handle(std::move(method), std::move(params));
        co_return co_await handled;
    }

    // Every message the host received.
    std::vector<JSONValue> received() {
        auto r = await(client->call<JSONValue>("test.journal"));
        EXPECT_FALSE(r.error) << r.errorText();
        std::vector<JSONValue> out;
        auto list = r.value ? r.value->member("received") : std::nullopt;
        for (std::size_t i = 0; list && i < list->size(); ++i) {
            out.push_back(*list->at(i));
        }
        return out;
    }

    // Has the host send one platform request (`params` JSON text, or none at all) and gives
    // the response line it got back.
    JSONValue ask(const std::string& method, const char* params = nullptr) {
        const std::string id = "p-" + std::to_string(++requests);
        std::string request = R"({"id":")" + id + R"(","method":)" + JSONValue(method).text();
        if (params) {
            request += std::string(R"(,"params":)") + params;
        }
        request += "}";
        auto sent = await(client->call<JSONValue>(
            "test.run",
            JSONValue::object({{"actions", JSONValue::parse("[{\"platformRequest\":" + request +
                                                            "},{\"respond\":{}}]")}})));
        EXPECT_FALSE(sent.error) << sent.errorText();
        std::optional<JSONValue> answer;
        EXPECT_TRUE(spinUntil([&] {
            for (auto& m : received()) {
                if (m.member("kind") == JSONValue("platform.response") &&
                    m.member("id") == JSONValue(id)) {
                    answer = m;
                    return true;
                }
            }
            return false;
        })) << method;
        return answer.value_or(JSONValue());
    }

    // The error text of a failed answer.
    std::string failure(const std::string& method, const char* params = nullptr) {
        auto answer = ask(method, params);
        EXPECT_EQ(answer.member("ok"), JSONValue(false)) << method << " " << answer.text();
        auto error = answer.member("error");
        return error && error->stringValue() ? std::string(*error->stringValue()) : answer.text();
    }

    // The result of a successful answer; none when it has no "result" member.
    std::optional<JSONValue> result(const std::string& method, const char* params = nullptr) {
        auto answer = ask(method, params);
        EXPECT_EQ(answer.member("ok"), JSONValue(true)) << method << " " << answer.text();
        return answer.member("result");
    }

    // The capture events the host received for a session, in order.
    std::vector<JSONValue> events(const std::string& session) {
        std::vector<JSONValue> out;
        for (auto& m : received()) {
            if (m.member("kind") == JSONValue("platform.event") &&
                m.member("sessionId") == JSONValue(session)) {
                out.push_back(*m.member("event"));
            }
        }
        return out;
    }

    // Their types, without the "window.changed" that focus changes bring.
    std::vector<std::string> eventTypes(const std::string& session) {
        std::vector<std::string> out;
        for (auto& e : events(session)) {
            if (e.member("type") != JSONValue("window.changed")) {
                out.emplace_back(*e.member("type")->stringValue());
            }
        }
        return out;
    }

    capture::testing::SimulatedCapture sim;
    identity::InMemoryKeychain keychain;
    platform::session::SimulatedLoginSession* login = nullptr;
    SimulatedWorkspace* workspace = nullptr;
    std::unique_ptr<RuntimeClient> client;
    std::unique_ptr<NativePlatformRouter> router;
    fs::path workDir;
    int requests = 0;
};

void touch(const fs::path& p, bool executable = false, const std::string& content = "x") {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << content;
    ::chmod(p.c_str(), executable ? 0755 : 0644);
}

} // namespace

TEST_F(RouterTest, DispatchesByExactNameAndReadsParametersFirst) {
    EXPECT_EQ(failure("browser.openchrome", R"({"url":"https://chromewebstore.google.com/"})"),
              "Unknown native platform method: browser.openchrome.");
    EXPECT_EQ(failure(""), "Unknown native platform method: .");
    EXPECT_EQ(failure("capture.Command"), "Unknown native platform method: capture.Command.");

    EXPECT_EQ(failure("openPath"), "The native platform request is missing parameters.");
    EXPECT_EQ(failure("openPath", "null"), "The native platform request is missing parameters.");
    // The reader's own description of what is wrong.
    EXPECT_EQ(failure("openPath", R"({"file":"/tmp"})"),
              R"(key not found at the root: No value associated with key "path".)");
    EXPECT_EQ(failure("openPath", R"([])").rfind("type mismatch at the root: ", 0), 0u);

    // Methods without parameters ignore whatever comes.
    sim.input.setIdleSeconds(12.5);
    EXPECT_EQ(result("system.idleSeconds", R"("bare")"), JSONValue(12.5));
    sim.input.setIdleSeconds(std::nullopt);
    EXPECT_EQ(result("system.idleSeconds"), JSONValue(0.0));
    // No result is no "result" member, not null.
    auto none = ask("window.read", "[1,2]");
    EXPECT_EQ(none.member("ok"), JSONValue(true));
    auto keys = none.keys();
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "kind", "ok"}));
}

TEST_F(RouterTest, OpensWebAddressesAndOnlyTheAppsOwnFilesWithTheirHandlers) {
    for (auto url : {"mailto:a@example.org", "file:///etc/passwd", "HTTPS://example.org",
                     "ftp://example.org", "not a url", "javascript:alert(1)"}) {
        EXPECT_EQ(failure("openExternal", JSONValue::object({{"url", url}}).text().c_str()),
                  "The runtime requested an invalid external URL.")
            << url;
    }
    EXPECT_FALSE(result("openExternal", R"({"url":"https://example.org/a?q=1#top"})"));
    EXPECT_EQ(workspace->calls().back(),
              (SimulatedWorkspace::Call{"openURL", "https://example.org/a?q=1#top"}));
    workspace->setOpens(false);
    EXPECT_EQ(failure("openExternal", R"({"url":"http://example.org"})"),
              "Linux could not open the requested URL.");
    workspace->setOpens(true);

    const auto data = workDir / "data";
    router->setOpenableFolders({data});
    touch(data / "notes/report.md");
    touch(data / "bin/tool.sh", true);
    touch(data / "Launcher.desktop");
    touch(workDir / "elsewhere/secret.txt");
    fs::create_symlink(workDir / "elsewhere/secret.txt", data / "link.txt");
    // Documents whose handlers only show them.
    for (auto name : {"notes/a.txt", "photo.png", "paper.pdf", "song.mp3", "clip.mp4",
                      "letter.docx", "sheet.ods"}) {
        touch(data / name);
    }
    // What a handler would run, or what runs code inside the program that shows it.
    for (auto name : {"Old.kdelnk", "app.jar", "setup.exe", "install.sh", "page.html",
                      "drawing.svg", "macro.docm"}) {
        touch(data / name);
    }
    touch(data / "script", false, "#!/bin/sh\nrm -rf ~\n"); // told by its first bytes
    ASSERT_EQ(::mkfifo((data / "pipe").c_str(), 0600), 0);
    struct Case {
        fs::path path;
        const char* how;
        std::string target;
    };
    const Case cases[] = {
        {data / "notes/report.md", "openFile", (data / "notes/report.md").string()},
        {data / "notes", "openFile", (data / "notes").string()},
        {data / "notes/../notes/report.md", "openFile", (data / "notes/report.md").string()},
        // What runs code, and what lies outside the app's folders, is only shown.
        {data / "bin/tool.sh", "reveal", (data / "bin/tool.sh").string()},
        {data / "Launcher.desktop", "reveal", (data / "Launcher.desktop").string()},
        {workDir / "elsewhere/secret.txt", "reveal", (workDir / "elsewhere/secret.txt").string()},
        {data / "link.txt", "reveal", (workDir / "elsewhere/secret.txt").string()},
        {data / "notes/a.txt", "openFile", (data / "notes/a.txt").string()},
        {data / "photo.png", "openFile", (data / "photo.png").string()},
        {data / "paper.pdf", "openFile", (data / "paper.pdf").string()},
        {data / "song.mp3", "openFile", (data / "song.mp3").string()},
        {data / "clip.mp4", "openFile", (data / "clip.mp4").string()},
        {data / "letter.docx", "openFile", (data / "letter.docx").string()},
        {data / "sheet.ods", "openFile", (data / "sheet.ods").string()},
        {data / "Old.kdelnk", "reveal", (data / "Old.kdelnk").string()},
        {data / "app.jar", "reveal", (data / "app.jar").string()},
        {data / "setup.exe", "reveal", (data / "setup.exe").string()},
        {data / "install.sh", "reveal", (data / "install.sh").string()},
        {data / "page.html", "reveal", (data / "page.html").string()},
        {data / "drawing.svg", "reveal", (data / "drawing.svg").string()},
        {data / "macro.docm", "reveal", (data / "macro.docm").string()},
        {data / "script", "reveal", (data / "script").string()},
        {data / "pipe", "reveal", (data / "pipe").string()},
    };
    for (const auto& c : cases) {
        auto before = workspace->calls().size();
        EXPECT_FALSE(
            result("openPath", JSONValue::object({{"path", c.path.string()}}).text().c_str()))
            << c.path;
        auto calls = workspace->calls();
        ASSERT_EQ(calls.size(), before + 1) << c.path;
        EXPECT_EQ(calls.back(), (SimulatedWorkspace::Call{c.how, c.target})) << c.path;
    }
    for (auto bad : {"relative/path", "~/notes", ""}) {
        EXPECT_EQ(failure("openPath", JSONValue::object({{"path", bad}}).text().c_str()),
                  "The runtime requested an invalid local path.")
            << bad;
    }
    const auto before = workspace->calls().size();
    EXPECT_EQ(
        failure("openPath", JSONValue::object({{"path", (data / "none").string()}}).text().c_str()),
        "Linux could not open the requested local path.");
    EXPECT_EQ(workspace->calls().size(), before);
}

TEST_F(RouterTest, OpensAndLaunchesTheBrowserAsAsked) {
    const char* store = R"({"url":"https://chromewebstore.google.com/detail/x"})";
    EXPECT_EQ(failure("browser.openChrome", store),
              "The runtime requested an invalid external URL.");
    EXPECT_EQ(failure("browser.launchChrome", R"({"profile":"Default"})"),
              "Linux could not open the requested URL.");
    EXPECT_EQ(failure("browser.showChrome"), "Linux could not open the requested URL.");
    workspace->setInstalled("com.google.Chrome", "/usr/bin/google-chrome");
    for (auto url : {"http://chromewebstore.google.com/", "https://example.org/",
                     "https://chromewebstore.google.com@evil.example/"}) {
        EXPECT_EQ(failure("browser.openChrome", JSONValue::object({{"url", url}}).text().c_str()),
                  "The runtime requested an invalid external URL.")
            << url;
    }
    int opening = 0;
    router->chromeWindowOpening = [&] { ++opening; };
    EXPECT_FALSE(result("browser.openChrome", store));
    EXPECT_EQ(opening, 0);
    const std::pair<const char*, std::vector<std::string>> profiles[] = {
        {R"({"profile":"Profile 2"})", {"--profile-directory=Profile 2"}},
        {R"({"profile":"Default","onlyIfClosed":false})", {"--profile-directory=Default"}},
        {R"({"profile":"Work"})", {}},
        {R"({"profile":"profile 2"})", {}},
        {R"({"profile":""})", {}},
    };
    for (auto& [params, arguments] : profiles) {
        EXPECT_EQ(result("browser.launchChrome", params), JSONValue(true)) << params;
        EXPECT_EQ(workspace->launches().back().arguments, arguments) << params;
        EXPECT_TRUE(workspace->launches().back().newInstance);
        EXPECT_FALSE(workspace->launches().back().activates);
    }
    EXPECT_EQ(opening, 5);
    workspace->setRunning("com.google.Chrome", true);
    const auto launched = workspace->launches().size();
    EXPECT_EQ(result("browser.launchChrome", R"({"profile":"Default","onlyIfClosed":true})"),
              JSONValue(false));
    EXPECT_EQ(workspace->launches().size(), launched);
    EXPECT_EQ(opening, 5);
    EXPECT_FALSE(result("browser.showChrome", R"({"ignored":true})"));
    EXPECT_EQ(workspace->launches().back(),
              (LaunchRequest{"com.google.Chrome", {}, {}, true, false}));
    EXPECT_EQ(workspace->launches().at(0).urls,
              std::vector<std::string>{"https://chromewebstore.google.com/detail/x"});

    workspace->setLaunchError("Linux could not start /usr/bin/google-chrome.");
    EXPECT_EQ(failure("browser.showChrome"), "Linux could not start /usr/bin/google-chrome.");
}

TEST_F(RouterTest, HandsOutTokensAndSecretsOnlyForTheUserAProviderVouchesFor) {
    const char* secret = R"({"userId":"u1","slot":"device","value":"s3cret"})";
    EXPECT_EQ(failure("auth.idToken", R"({"userId":"u1"})"),
              "Native authentication is unavailable.");
    EXPECT_EQ(failure("vault.secret", secret), "Native authentication is unavailable.");
    EXPECT_EQ(keychain.calls, 0);

    std::vector<std::string> asked;
    router->setIDTokenProvider([&](std::string user) -> identity::AppTask<std::string> {
        asked.push_back(user);
        if (user != "u1") {
            throw std::runtime_error("The signed-in account is not " + user + ".");
        }
        co_return "token-of-" + user;
    });
    EXPECT_EQ(result("auth.idToken", R"({"userId":"u1"})"),
              JSONValue::parse(R"({"token":"token-of-u1"})"));
    EXPECT_EQ(failure("vault.secret", R"({"userId":"u2","slot":"device"})"),
              "The signed-in account is not u2.");
    EXPECT_EQ(keychain.calls, 0);

    EXPECT_EQ(result("vault.secret", R"({"userId":"u1","slot":"identity"})"),
              JSONValue::parse(R"({"value":null})"));
    EXPECT_EQ(result("vault.secret", secret), JSONValue::parse(R"({"value":"s3cret"})"));
    EXPECT_EQ(result("vault.secret", R"({"userId":"u1","slot":"device","value":null})"),
              JSONValue::parse(R"({"value":"s3cret"})"));
    EXPECT_EQ(failure("vault.secret", R"({"userId":"u1","slot":"other","value":"x"})"),
              identity::KeychainError::invalidData().what());
    EXPECT_EQ(asked, (std::vector<std::string>{"u1", "u2", "u1", "u1", "u1", "u1"}));
}

TEST_F(RouterTest, TellsSleepLockAndFullDiskAccessFreshForEachRequest) {
    EXPECT_EQ(result("system.asleepOrLocked"), JSONValue(false)); // no session to ask
    using State = platform::session::LoginSessionState;
    const std::pair<State, bool> states[] = {
        {State{false, true}, false},
        {State{true, true}, true},
        {State{false, false}, true}, // another user's session is in front
        {State{std::nullopt, std::nullopt}, false},
    };
    for (auto& [state, answer] : states) {
        login->setState(state);
        EXPECT_EQ(result("system.asleepOrLocked"), JSONValue(answer));
    }
    login->setState(State{false, true});
    login->sleep();
    EXPECT_EQ(result("system.asleepOrLocked"), JSONValue(true));
    login->wake();
    EXPECT_EQ(result("system.asleepOrLocked"), JSONValue(false));

    EXPECT_EQ(result("fullDiskAccess.granted"), JSONValue(true));
    EXPECT_FALSE(result("fullDiskAccess.request"));
    EXPECT_EQ(sim.permissions.counts().settingsOpened, 0);
    sim.permissions.setFullDiskAccess(false);
    EXPECT_EQ(result("fullDiskAccess.granted"), JSONValue(false));
    sim.permissions.setSettingsOpen(false);
    EXPECT_EQ(failure("fullDiskAccess.request"), "Linux could not open Full Disk Access settings.");
    // The failure of one request is not the answer to the next.
    sim.permissions.setSettingsOpen(true);
    EXPECT_FALSE(result("fullDiskAccess.request"));
    sim.permissions.setFullDiskAccess(true);
    sim.permissions.setSettingsOpen(false);
    EXPECT_FALSE(result("fullDiskAccess.request"));
}

TEST_F(RouterTest, CaptureSessionsNeedSetupAndStayEndedOnceDisposed) {
    const char* start = R"({"sessionId":"s1","command":{"type":"start"}})";
    EXPECT_EQ(failure("capture.command", start),
              "Finish setting up Torvane before starting recording.");
    EXPECT_EQ(failure("permissions.ensure", R"({"sessionId":"s1","permissions":[]})"),
              "Finish setting up Torvane before starting recording.");
    EXPECT_TRUE(router->sessionIDs().empty());
    EXPECT_FALSE(result("capture.dispose", R"({"sessionId":"gone"})"));

    router->captureEnabled = true;
    EXPECT_EQ(failure("capture.command", R"({"sessionId":"gone","command":{"type":"stop"}})"),
              "The native capture session is already disposed.");
    EXPECT_EQ(failure("capture.command", R"({"sessionId":"s1","command":{"type":"Start"}})"),
              "Unknown native capture command: Start");
    EXPECT_EQ(
        failure("capture.command",
                R"({"sessionId":"s1","command":{"type":"captureWindowPng","target":{"pid":700}}})"),
        "Cannot capture a native screenshot without a target window id");
    EXPECT_EQ(router->sessionIDs(), std::vector<std::string>{"s1"}); // one session, kept

    EXPECT_EQ(failure("permissions.ensure",
                      R"({"sessionId":"s2","permissions":["accessibility","microphone"]})"),
              "Unknown native permission: microphone.");
    EXPECT_EQ(router->sessionIDs(), std::vector<std::string>{"s1"});
    EXPECT_FALSE(result("permissions.ensure", R"({"sessionId":"s2","permissions":[]})"));
    sim.permissions.setAccessibility(false);
    sim.permissions.setScreenCapture(false);
    EXPECT_EQ(failure("permissions.ensure",
                      R"({"sessionId":"s2","permissions":["accessibility","screenRecording"]})"),
              "Missing required permission: Accessibility and Screen Recording.");
    EXPECT_EQ(sim.permissions.counts().accessibilityRequests, 0);
    sim.permissions.setAccessibility(true);
    sim.permissions.setScreenCapture(true);

    // The results travel whole through the link.
    auto snapshot =
        result("capture.command", R"({"sessionId":"s1","command":{"type":"snapshot"}})");
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->member("target")->member("pid"), JSONValue(700));
    EXPECT_EQ(snapshot->member("privacy")->member("truncated"), JSONValue(false));
    auto shot = result(
        "capture.command",
        R"({"sessionId":"s2","command":{"type":"captureWindowPng","target":{"windowId":32}}})");
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->member("sourceName"), JSONValue("Editor - Other"));

    EXPECT_FALSE(result("capture.command", start));
    router->dispose();
    EXPECT_TRUE(router->sessionIDs().empty());
    EXPECT_EQ(failure("capture.command", start), "The native capture session is already disposed.");
    // The recorder's events, its stop included, reached the host for its session.
    EXPECT_TRUE(spinUntil([&] { return eventTypes("s1").size() == 2; }));
    EXPECT_EQ(eventTypes("s1"), (std::vector<std::string>{"bridge.started", "bridge.stopped"}));
    EXPECT_EQ(events("s1")[0].member("target")->member("pid"), JSONValue(700));

    router->reset(); // the next start-up: any id may be used again
    EXPECT_FALSE(result("capture.command", R"({"sessionId":"s1","command":{"type":"stop"}})"));
    EXPECT_EQ(router->sessionIDs(), std::vector<std::string>{"s1"});
}

TEST_F(RouterTest, ALiveSessionCanBeStoppedAfterCaptureWasSwitchedOff) {
    router->captureEnabled = true;
    EXPECT_FALSE(result("capture.command", R"({"sessionId":"s1","command":{"type":"start"}})"));
    sim.focus.set(platform::ax::FocusState{sim.element("name"), 700, false});
    platform::input::InputEvent key;
    key.type = platform::input::InputEventType::keyDown;
    key.keysym = 'k';
    key.text = "k";
    ASSERT_TRUE(sim.input.post(key));
    router->captureEnabled = false; // as after the user's state was reset
    EXPECT_EQ(failure("capture.command", R"({"sessionId":"s1","command":{"type":"snapshot"}})"),
              "Finish setting up Torvane before starting recording.");
    EXPECT_EQ(failure("capture.command", R"({"sessionId":"s9","command":{"type":"stop"}})"),
              "Finish setting up Torvane before starting recording.");
    EXPECT_FALSE(result("capture.command", R"({"sessionId":"s1","command":{"type":"stop"}})"));
    EXPECT_FALSE(sim.tap.installed());
    EXPECT_TRUE(spinUntil([&] { return eventTypes("s1").size() == 3; }));
    EXPECT_EQ(eventTypes("s1"), (std::vector<std::string>{"bridge.started", "keyboard.text_input",
                                                          "bridge.stopped"}));
    for (auto& e : events("s1")) {
        if (e.member("type") == JSONValue("keyboard.text_input")) {
            EXPECT_EQ(e.member("input")->member("characters"), JSONValue("k"));
        }
    }
    EXPECT_TRUE(router->sessionIDs() == std::vector<std::string>{"s1"});
}

TEST_F(RouterTest, TheHostsSessionIdsCannotGrowTheRoutersStateWithoutBound) {
    router->captureEnabled = true;
    const auto handle = [&](const char* method, const std::string& id) {
        return await(router->handle(
            method, JSONValue::object({{"sessionId", id}, {"permissions", JSONValue::array({})}})));
    };
    const auto limit = NativePlatformRouter::maxSessions;
    for (std::size_t i = 0; i < limit; ++i) {
        const auto opened = handle("permissions.ensure", "live-" + std::to_string(i));
        ASSERT_FALSE(opened.error) << opened.errorText();
    }
    // Past the limit a new id is refused and nothing is made for it; the live ones still work.
    const auto refused = handle("permissions.ensure", "one-more");
    EXPECT_EQ(refused.errorText(), "Too many native capture sessions are open: at most 16 may be.");
    EXPECT_EQ(router->sessionIDs().size(), limit);
    EXPECT_FALSE(handle("permissions.ensure", "live-0").error);
    // Ending one makes room.
    EXPECT_FALSE(handle("capture.dispose", "live-0").error);
    EXPECT_FALSE(handle("permissions.ensure", "one-more").error);
    EXPECT_EQ(router->sessionIDs().size(), limit);

    // Disposed ids are remembered up to their limit; past it the oldest are forgotten first.
    const auto disposedLimit = NativePlatformRouter::maxDisposedSessionIDs;
    for (std::size_t i = 1; i <= disposedLimit; ++i) {
        ASSERT_FALSE(handle("capture.dispose", "gone-" + std::to_string(i)).error);
    }
    EXPECT_FALSE(router->isDisposed("live-0"));
    EXPECT_TRUE(router->isDisposed("gone-1"));
    EXPECT_TRUE(router->isDisposed("gone-" + std::to_string(disposedLimit)));
    // Disposing an id again does not count twice.
    ASSERT_FALSE(handle("capture.dispose", "gone-1").error);
    EXPECT_TRUE(router->isDisposed("gone-1"));
    EXPECT_TRUE(router->isDisposed("gone-2"));
    router->dispose(); // the live sessions' ids push out as many of the oldest
    EXPECT_FALSE(router->isDisposed("gone-" + std::to_string(limit)));
    EXPECT_TRUE(router->isDisposed("gone-" + std::to_string(limit + 1)));
    EXPECT_TRUE(router->isDisposed("one-more"));
    EXPECT_TRUE(router->sessionIDs().empty());
}
