// The command tree, setup and the profiles command through the real program.

#include "cmd/torvane-browser/ProfilesCommand.h"
#include "cmd/torvane-browser/Setup.h"
#include "internal/host/ActiveSocketRecord.h"
#include "tests/cmd/torvane-browser/HomeFixture.h"
#include "tests/internal/host/Child.h"
#include "tests/internal/host/RunningRelay.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

using namespace torvane;
using namespace torvane::browser;
using torvane::testing::FakeExtension;
using torvane::testing::Finished;
using torvane::testing::HomeFixture;
using torvane::testing::RunningRelay;
using torvane::testing::programPath;
using torvane::testing::runProgram;
using torvane::testing::TempDir;

namespace {

std::string textOrMissing(const std::string& path) {
    return readFileIfPossible(path).value_or("(missing)");
}

} // namespace

TEST(Commands, FlagChecksComeBeforeAnyConnection) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const Case cases[] = {
        {{"call"}, "call requires --method"},
        {{"call", "--method", "getTabs", "--params", "[]"},
         "cannot decode JSON array as an object"},
        {{"navigate", "--url", "x"}, "navigate requires --tab-id"},
        {{"navigate", "--tab-id", "3"}, "navigate requires --url"},
        {{"claim-tab"}, "claim-tab requires --tab-id"},
        {{"finalize-tabs", "--keep", "{}"},
         "finalize-tabs --keep must be a JSON array: cannot decode JSON object as an array"},
        {{"name-session"}, "name-session requires --name"},
        {{"cdp"}, "cdp requires --method"},
        {{"cdp", "--method", "x", "--params", "1"},
         "cdp --params must be a JSON object: cannot decode JSON number as an object"},
        {{"move-mouse"}, "move-mouse requires --tab-id"},
        {{"wait-file-chooser"}, "wait-file-chooser requires --tab-id"},
        {{"set-file-chooser-files"}, "set-file-chooser-files requires --file-chooser-id"},
        {{"set-file-chooser-files", "--file-chooser-id", "c"},
         "set-file-chooser-files requires at least one --file"},
        {{"upload-file"}, "upload-file requires --tab-id"},
        {{"upload-file", "--tab-id", "2"}, "upload-file requires --selector"},
        {{"upload-file", "--tab-id", "2", "--selector", "#x"},
         "upload-file requires at least one --file"},
        {{"run", "-c", "ping", "--file", "x"}, "run accepts either --command or --file, not both"},
        {{"run", "-c", "  "}, "run requires --command or --file"},
    };
    for (const auto& c : cases) {
        auto args = c.args;
        args.push_back("--socket-dir=/nonexistent-torvane");
        const auto r = runProgram(args);
        EXPECT_EQ(r.status, 1) << c.args[0];
        EXPECT_EQ(r.err, c.error + "\n") << c.args[0];
    }
    // A tab id that is not a number is refused by the parser.
    const auto bad = runProgram({"claim-tab", "--tab-id", "seven"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("seven"), std::string::npos);
    for (const auto& v : {std::vector<std::string>{"--version"}, {"-v"}, {"version"}}) {
        EXPECT_EQ(runProgram(v).out, "0.1.76\n");
    }
}

TEST(Commands, ConnectionChecksSayWhenNoBrowserIsConnected) {
    TempDir dir;
    const std::string notConnected =
        "no browser is connected: no Torvane Browser host is running in \"" + dir.path +
        "\"; open Chrome and make sure the Torvane Browser extension is enabled "
        "(`torvane-browser setup` installs it)\n";
    for (const char* command : {"info", "ping"}) {
        // Nothing registered, then a record of a host that has gone.
        auto r = runProgram({command, "--socket-dir", dir.path});
        EXPECT_EQ(r.status, 1) << command;
        EXPECT_EQ(r.err, notConnected) << command;
        host::writeActiveSocketRecord(dir.path, dir.path + "/gone.sock");
        r = runProgram({command, "--socket-dir", dir.path});
        EXPECT_EQ(r.err, notConnected) << command;
        // Other failures keep their own words.
        r = runProgram({command, "--socket", dir.path + "/named.sock"});
        EXPECT_EQ(r.status, 1) << command;
        EXPECT_EQ(r.err.rfind("dial unix " + dir.path + "/named.sock: ", 0), 0u) << r.err;
    }
}

TEST(Commands, BackendCommandsSendTheirParamsAndFailOnErrorReplies) {
    TempDir dir;
    RunningRelay relay(host::Config{dir.path, ""});
    FakeExtension extension(relay);
    extension.start();
    auto params = [&](std::vector<std::string> args) {
        args.push_back("--socket-dir");
        args.push_back(dir.path);
        const auto r = runProgram(args);
        EXPECT_EQ(r.status, 0) << r.err;
        return wire::parseJson(r.out).at("result").at("params").as_object();
    };
    auto history = params({"history"});
    EXPECT_EQ(history.at("query"), json::value(""));
    EXPECT_EQ(history.at("limit"), json::value(100));
    EXPECT_FALSE(history.contains("from"));
    EXPECT_EQ(history.at("session_id"), json::value("torvane-cli"));
    EXPECT_TRUE(std::string(history.at("turn_id").as_string()).starts_with("torvane-cli-"));
    EXPECT_EQ(params({"wait-file-chooser", "--tab-id", "4", "--timeout", "30s"}).at("timeoutMs"),
              json::value(30000));
    const auto mouse =
        params({"move-mouse", "--tab-id", "5", "--x", "1.5", "--y", "2", "--no-wait"});
    EXPECT_EQ(mouse.at("waitForArrival"), json::value(false));
    EXPECT_EQ(mouse.at("tabId"), json::value(5));
    // The documented way to switch a boolean flag off.
    EXPECT_EQ(params({"move-mouse", "--tab-id", "5", "--wait=false"}).at("waitForArrival"),
              json::value(false));
    EXPECT_EQ(params({"move-mouse", "--tab-id", "5"}).at("waitForArrival"), json::value(true));
    EXPECT_EQ(params({"set-file-chooser-files", "--file-chooser-id", "c1", "--file", "a,b",
                      "--file", "c"})
                  .at("files"),
              json::value(json::array{"a", "b", "c"}));
    EXPECT_EQ(params({"call", "--method", "anything", "--params", "null", "--session-id", "s9"})
                  .at("session_id"),
              json::value("s9"));

    // A flag value that JSON cannot hold fails the command before anything is sent.
    auto mouseMoves = [&] {
        std::lock_guard lock(extension.seenMutex);
        return std::count_if(extension.seen.begin(), extension.seen.end(), [](const auto& r) {
            return r.at("method") == json::value("moveMouse");
        });
    };
    const auto movesBefore = mouseMoves();
    for (const char* x : {"1e400", "-inf", "nan"}) {
        const auto r =
            runProgram({"move-mouse", "--tab-id", "5", "--x", x, "--socket-dir", dir.path});
        EXPECT_EQ(r.status, 1) << x;
        EXPECT_EQ(r.out, "") << x;
        EXPECT_EQ(r.err, std::string("cannot write the number ") +
                             (x[0] == 'n'   ? "NaN"
                              : x[0] == '-' ? "-Inf"
                                            : "+Inf") +
                             " as JSON\n")
            << x;
    }
    EXPECT_EQ(mouseMoves(), movesBefore);

    // An error reply is printed, and the command fails with its message.
    const auto failed = runProgram({"call", "--method", "fail", "--socket-dir", dir.path});
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(wire::parseJson(failed.out).at("error"), json::value(json::object{{"code", 1}}));
    EXPECT_EQ(failed.err, "browser backend returned an error: map[code:1]\n");
}

TEST(Setup, InstallsManifestLinkAndReports) {
    HomeFixture home;
    const std::vector<std::string> env{"HOME=" + home.path(),
                                       "XDG_DATA_HOME=" + home.path() + "/data"};
    auto r = runProgram({"install-manifest"}, env);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string manifest =
        home.chromeRoot() + "/NativeMessagingHosts/com.torvane.browser.json";
    EXPECT_EQ(r.out, manifest + "\n");
    const std::string link = home.path() + "/data/TorvaneBrowser/native-host/torvane-browser";
    EXPECT_EQ(textOrMissing(manifest),
              "{\n"
              "  \"allowed_origins\": [\n"
              "    \"chrome-extension://pkjlhnfcbgoaedmipkjlhnfcbgoaedmi/\"\n"
              "  ],\n"
              "  \"description\": \"Torvane Browser Chrome native messaging host\",\n"
              "  \"name\": \"com.torvane.browser\",\n"
              "  \"path\": \"" +
                  link +
                  "\",\n"
                  "  \"type\": \"stdio\"\n"
                  "}\n");
    struct stat st {};
    ASSERT_EQ(::stat(manifest.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(std::filesystem::read_symlink(link), std::filesystem::canonical(programPath()));

    const std::string out = home.path() + "/elsewhere/host.json";
    r = runProgram({"install-manifest", "--output", out, "--extension-id",
                    " abcdefghijklmnopabcdefghijklmnop "},
                   env);
    EXPECT_EQ(r.out, out + "\n");
    EXPECT_NE(textOrMissing(out).find("chrome-extension://abcdefghijklmnopabcdefghijklmnop/"),
              std::string::npos);

    r = runProgram({"setup", "--browser", "bitbrowser"}, env);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "unknown browser selector \"bitbrowser\"\n");
    r = runProgram({"setup", "--no-open", "--browser", "chrome-beta"}, env);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("1. ✅ Registered native host\n   " + home.betaRoot() +
                         "/NativeMessagingHosts/com.torvane.browser.json\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("3. Open Chrome Web Store\n"), std::string::npos);
    EXPECT_NE(r.out.find("Not installed yet. Install or enable it from the Chrome Web Store page."),
              std::string::npos);

    const std::string external = home.path() + "/ext/x.json";
    r = runProgram({"setup", "--no-open", "--external-extension-output", external}, env);
    EXPECT_EQ(
        textOrMissing(external),
        "{\n  \"external_update_url\": \"https://clients2.google.com/service/update2/crx\"\n}\n");
    EXPECT_NE(r.out.find("   Chrome install file: " + external + "\n"), std::string::npos);

    EXPECT_EQ(runProgram({"install-manifest", "--path", home.path()}, env).err,
              "native host binary target is a directory: " + home.path() + "\n");
    HomeFixture::write(home.path() + "/plain", "x");
    EXPECT_EQ(runProgram({"install-manifest", "--path", home.path() + "/plain"}, env).err,
              "native host binary target is not executable: " + home.path() + "/plain\n");
}

TEST(Setup, RegistersEveryInstalledChromiumBrowserAndTicksOnlyWhatItWrote) {
    HomeFixture home;
    const std::vector<std::string> env{"HOME=" + home.path(),
                                       "XDG_DATA_HOME=" + home.path() + "/data"};
    const std::string link = home.path() + "/data/TorvaneBrowser/native-host/torvane-browser";
    auto manifestOf = [](const std::string& root) {
        return root + "/NativeMessagingHosts/com.torvane.browser.json";
    };
    // Google Chrome and Debian's Chromium have run here; the beta never has.
    std::filesystem::create_directories(home.chromeRoot());
    std::filesystem::create_directories(home.chromiumRoot());
    auto r = runProgram({"setup", "--no-open"}, env);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const auto& root : {home.chromeRoot(), home.chromiumRoot()}) {
        EXPECT_EQ(wire::parseJson(textOrMissing(manifestOf(root))).at("path"), json::value(link))
            << root;
    }
    EXPECT_FALSE(std::filesystem::exists(home.betaRoot()));
    EXPECT_NE(r.out.find("1. ✅ Registered native host\n   " + manifestOf(home.chromeRoot()) +
                         "\n   " + manifestOf(home.chromiumRoot()) +
                         "\n2. Request Chrome extension install\n   Extension id: "),
              std::string::npos)
        << r.out;

    // A selector registers that browser only; a written install file is ticked.
    std::filesystem::remove(manifestOf(home.chromeRoot()));
    const std::string external = home.path() + "/ext/x.json";
    r = runProgram(
        {"setup", "--no-open", "--browser", "chromium", "--external-extension-output", external},
        env);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(std::filesystem::exists(manifestOf(home.chromeRoot())));
    EXPECT_NE(r.out.find("1. ✅ Registered native host\n   " + manifestOf(home.chromiumRoot()) +
                         "\n2. ✅ Requested Chrome extension install\n"),
              std::string::npos)
        << r.out;

    // With no browser folder at all, Google Chrome is registered, as before.
    HomeFixture bare;
    r = runProgram({"setup", "--no-open"},
                   {"HOME=" + bare.path(), "XDG_DATA_HOME=" + bare.path() + "/data"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(manifestOf(bare.chromeRoot())));
    EXPECT_FALSE(std::filesystem::exists(bare.chromiumRoot()));
}

TEST(Setup, StatusSummaries) {
    BrowserExtensionStatus s;
    EXPECT_EQ(s.summary(), "Not installed yet. Run `torvane-browser setup`.");
    EXPECT_TRUE(shouldOpenStoreSetup(s, false));
    EXPECT_FALSE(shouldOpenStoreSetup(s, true));
    s.installed = true;
    EXPECT_EQ(s.summary(),
              "Installed, but not connected yet. Open Chrome and run `torvane-browser info`.");
    s.version = "0.1.9";
    EXPECT_EQ(s.summary(),
              "Installed v0.1.9, but CLI expects v0.1.76. Run `torvane-browser setup` to upgrade.");
    EXPECT_TRUE(shouldOpenStoreSetup(s, false));
    s.version = "0.1.76";
    s.connected = true;
    EXPECT_EQ(s.summary(), "Ready, installed and connected at v0.1.76.");
    EXPECT_FALSE(shouldOpenStoreSetup(s, false));
    std::ostringstream out;
    renderStoreSetupResult(out, {{"/m.json"}, "", "https://store/x"}, false, "", s);
    EXPECT_TRUE(out.str().ends_with(
        "\nAll set. Browser extension is installed, connected, and on the expected version.\n"));
    std::ostringstream startup;
    renderStartupStatus(startup, s);
    EXPECT_EQ(startup.str(),
              "Torvane Browser\n📦 CLI version: 0.1.76\n🧩 Browser extension: Ready, installed "
              "and connected at v0.1.76.\n\nNext steps:\n  1. You are ready. Try: torvane-browser "
              "user-tabs\n");
}

TEST(Profiles, TableJsonAndConnectedHosts) {
    HomeFixture home;
    const std::string id = kStoreExtensionID;
    HomeFixture::packed(home.chromeRoot() + "/Default", id, "0.1.76");
    HomeFixture::packed(home.chromeRoot() + "/Profile 2", id, "0.1.70");
    HomeFixture::write(home.chromeRoot() + "/Local State",
                       R"({"profile":{"info_cache":{"Default":{"name":"Work"}}}})");
    HomeFixture::write(home.chromeRoot() + "/Default/Local Extension Settings/" + id +
                           "/000003.log",
                       "..inst-work..");

    TempDir dir;
    RunningRelay work(host::Config{dir.path, ""});
    FakeExtension workExt(work);
    workExt.metadata = {
        {"extensionId", id}, {"extensionInstanceId", "inst-work"}, {"lastFocusedAt", "t1"}};
    workExt.start();
    RunningRelay stray(host::Config{dir.path, ""});
    FakeExtension strayExt(stray);
    strayExt.metadata = {{"extensionId", id}, {"extensionInstanceId", "inst-stray"}};
    strayExt.start();
    RunningRelay nameless(host::Config{dir.path, ""});
    FakeExtension namelessExt(nameless);
    namelessExt.metadata = {{"extensionId", id}};
    namelessExt.start();

    const std::vector<std::string> env{"HOME=" + home.path()};
    auto r = runProgram({"profiles"}, env);
    EXPECT_EQ(r.out, "BROWSER        DIRECTORY  DISPLAY NAME  VERSION\n"
                     "Google Chrome  Default    Work          0.1.76\n"
                     "Google Chrome  Profile 2  (unnamed)     0.1.70\n");
    r = runProgram({"profiles", "--connected", "--socket-dir", dir.path}, env);
    EXPECT_EQ(r.out, "BROWSER        DIRECTORY  DISPLAY NAME  VERSION  CONNECTED\n"
                     "Google Chrome  Default    Work          0.1.76   yes\n"
                     "Google Chrome  Profile 2  (unnamed)     0.1.70   -\n"
                     "(unresolved host: socket=" +
                         stray.path + " instance=inst-stray)\n");
    r = runProgram({"profiles", "--connected", "--json", "--socket-dir", dir.path}, env);
    const auto rows = wire::parseJson(r.out).as_array();
    ASSERT_EQ(rows.size(), 3u) << r.out;
    EXPECT_EQ(rows[0].at("connected"), json::value(true));
    EXPECT_EQ(rows[0].at("instanceId"), json::value("inst-work"));
    EXPECT_EQ(rows[0].at("lastUsed"), json::value("t1"));
    EXPECT_FALSE(rows[1].as_object().contains("connected"));
    EXPECT_EQ(rows[2].at("browser"), json::value("unknown"));
    EXPECT_EQ(rows[2].at("version"), json::value(""));
    EXPECT_TRUE(r.out.starts_with("[\n  {\n    \"browser\": \"chrome\",\n    \"browserName\""));

    HomeFixture empty;
    EXPECT_EQ(runProgram({"profiles", "--json"}, {"HOME=" + empty.path()}).out, "[]\n");
}
