#include "cmd/torvane-browser/BackendClient.h"
#include "cmd/torvane-browser/BrowserProfiles.h"
#include "internal/host/ActiveSocketRecord.h"
#include "internal/wire/TrustedUser.h"
#include "tests/cmd/torvane-browser/HomeFixture.h"
#include "tests/internal/host/RunningRelay.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>

using namespace torvane;
using namespace torvane::browser;
using torvane::testing::FakeExtension;
using torvane::testing::errorOf;
using torvane::testing::HomeFixture;
using torvane::testing::kID;
using torvane::testing::RunningRelay;
using torvane::testing::TempDir;

namespace {

// A socket file nobody listens on (connecting to it is refused).
void deadSocket(const std::string& path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
}

// A running host whose extension reports the given instance id.
struct Host {
    RunningRelay relay;
    FakeExtension extension;
    Host(const std::string& dir, const std::string& instanceID)
        : relay(host::Config{dir, ""})
        , extension(relay) {
        extension.metadata["extensionId"] = kID;
        extension.metadata["extensionInstanceId"] = instanceID;
        extension.metadata["lastFocusedAt"] = "2026-12-17T08:00:00Z";
        extension.start();
    }
};

void storeInstance(const std::string& profileDir, const std::string& instanceID) {
    HomeFixture::write(profileDir + "/Local Extension Settings/" + kID + "/000003.log",
                       "....instanceId...." + instanceID + "....");
}

} // namespace

TEST(BackendClient, MissingFolderWithoutSelectors) {
    TempDir dir;
    const std::string folder = dir.path + "/none";
    SocketOptions options;
    options.socketDir = folder;
    EXPECT_EQ(errorOf([&] { invokeWithOptions(options, "ping", {}); }),
              "socket not provided and active socket registry is unavailable; no connectable "
              "socket found by scanning: open " +
                  folder + "/active.json: no such file or directory\nno socket files in \"" +
                  folder + "\"");
}

TEST(BackendClient, RequestCarriesSessionKeysAndReturnsTheWholeReply) {
    TempDir dir;
    Host host(dir.path, "inst-1");
    SocketOptions options;
    options.socketDir = dir.path;
    options.sessionID = "my-session";
    json::object params{{"turn_id", 5}};
    auto reply = invokeWithOptions(options, "getTabs", params);
    EXPECT_EQ(reply.at("id"), json::value("cli-1"));
    const auto& sent = reply.at("result").at("params").as_object();
    EXPECT_EQ(sent.at("session_id"), json::value("my-session"));
    EXPECT_EQ(sent.at("turn_id"), json::value(5));

    options.sessionID = "";
    reply = invokeWithOptions(options, "fail", {});
    EXPECT_EQ(responseError(reply)->what(),
              std::string("browser backend returned an error: map[code:1]"));
    const std::string turn(reply.contains("result") ? "" : "x");
    EXPECT_EQ(turn, "x");
    EXPECT_FALSE(responseError(json::object{{"error", nullptr}}));
    EXPECT_STREQ(responseError(json::object{{"error", {{"message", "tab gone"}}}})->what(),
                 "tab gone");
    EXPECT_STREQ(responseError(json::object{{"error", {{"message", ""}, {"code", 2}}}})->what(),
                 "browser backend returned an error: map[code:2 message:]");

    json::object defaults;
    applySessionDefaults(defaults, "");
    EXPECT_EQ(defaults.at("session_id"), json::value("torvane-cli"));
    EXPECT_TRUE(std::string(defaults.at("turn_id").as_string()).starts_with("torvane-cli-"));
}

TEST(BackendClient, StaleRecordIsRepairedToTheLiveSocket) {
    TempDir dir;
    Host live(dir.path, "inst-1");
    const std::string dead = dir.path + "/dead.sock";
    deadSocket(dead);
    host::writeActiveSocketRecord(dir.path, dead);

    SocketOptions options;
    options.socketDir = dir.path;
    auto reply = invokeWithOptions(options, "ping", {});
    EXPECT_EQ(reply.at("result").at("method"), json::value("ping"));
    EXPECT_FALSE(std::filesystem::exists(dead));
    const auto record = host::readActiveSocketRecord(dir.path);
    EXPECT_EQ(record.socketPath, live.relay.path);
    EXPECT_EQ(record.pid, 0);

    // A record naming a dead socket with nothing else alive.
    TempDir lonely;
    deadSocket(lonely.path + "/gone.sock");
    host::writeActiveSocketRecord(lonely.path, lonely.path + "/gone.sock");
    options.socketDir = lonely.path;
    const std::string err = errorOf([&] { invokeWithOptions(options, "ping", {}); });
    EXPECT_EQ(err, "active socket registry points to unavailable socket \"" + lonely.path +
                       "/gone.sock\"; removed stale registry entry; no connectable socket found "
                       "by scanning: dial unix " +
                       lonely.path +
                       "/gone.sock: connect: connection refused\nno socket files in \"" +
                       lonely.path + "\"");
    EXPECT_FALSE(std::filesystem::exists(lonely.path + "/active.json"));
}

TEST(BackendClient, SelectorsRouteToTheMatchingProfile) {
    HomeFixture home;
    HomeFixture::write(home.chromeRoot() + "/Local State",
                       R"({"profile":{"info_cache":{"Default":{"name":"Work"}}}})");
    storeInstance(home.chromeRoot() + "/Default", "inst-chrome");
    storeInstance(home.betaRoot() + "/Default", "inst-beta");
    TempDir dir;
    Host beta(dir.path, "inst-beta");
    Host chrome(dir.path, "inst-chrome"); // the newer socket

    SocketOptions options;
    options.socketDir = dir.path;
    options.browser = "chrome-beta";
    auto conn =
        dialBrowserSocketForProfile("", dir.path, "chrome-beta", "", std::chrono::seconds(5));
    ASSERT_TRUE(conn);
    EXPECT_EQ(host::readActiveSocketRecord(dir.path).socketPath, beta.relay.path);

    auto picked = pickSocketForProfile(dir.path, " CHROME ", "work", std::chrono::seconds(5));
    EXPECT_EQ(picked.chosen.SocketPath, chrome.relay.path);
    EXPECT_EQ(picked.chosen.Target, "chrome:Default");
    EXPECT_EQ(picked.chosen.LastUsed, "2026-12-17T08:00:00Z");

    EXPECT_EQ(
        errorOf([&] { pickSocketForProfile(dir.path, "", "Nope", std::chrono::seconds(5)); }),
        "no running Torvane Browser host matched --browser \"\" --profile \"Nope\"; currently "
        "connected: Google Chrome Default (Work), Google Chrome Beta Default");

    // An explicit socket of another profile is refused with its label.
    EXPECT_EQ(errorOf([&] {
                  dialBrowserSocketForProfile(chrome.relay.path, dir.path, "chrome-beta", "",
                                              std::chrono::seconds(5));
              }),
              "socket " + chrome.relay.path +
                  " belongs to Google Chrome Default (Work); adjust --browser/--profile or omit "
                  "--socket to auto-route");
}

TEST(BackendClient, UnresolvedHostsMatchOnlyChromeAndSilentHostsAreSkipped) {
    HomeFixture home;
    TempDir dir;
    Host unknown(dir.path, "inst-unknown");
    EXPECT_TRUE(pickSocketForProfile(dir.path, "chrome", "", std::chrono::seconds(5)).conn);
    EXPECT_EQ(errorOf([&] {
                  pickSocketForProfile(dir.path, "chrome-beta", "", std::chrono::seconds(5));
              }),
              "no running Torvane Browser host matched --browser \"chrome-beta\" --profile \"\"; "
              "currently connected: instance inst-unknown");

    TempDir silentDir;
    RunningRelay silent(host::Config{silentDir.path, ""}); // nobody answers getInfo
    EXPECT_EQ(errorOf([&] {
                  pickSocketForProfile(silentDir.path, "chrome", "",
                                       std::chrono::milliseconds(200));
              }),
              "no running Torvane Browser host matched --browser \"chrome\" --profile \"\"; no "
              "Chrome host was reachable; open Chrome on the desired profile and retry");

    TempDir empty;
    EXPECT_EQ(
        errorOf([&] { pickSocketForProfile(empty.path, "chrome", "", std::chrono::seconds(1)); }),
        "no Torvane Browser socket found; open Chrome with the desired profile "
        "(`torvane-browser profiles` lists installed profiles)");
}

TEST(BackendClient, OnlySocketFilesDirectlyInTheFolderAreRemoved) {
    TempDir dir;
    std::filesystem::create_directory(dir.path + "/sub");
    deadSocket(dir.path + "/sub/x.sock");
    deadSocket(dir.path + "/y.sock");
    HomeFixture::write(dir.path + "/plain.sock", "not a socket");
    removeSocketPathIfInDir(dir.path, dir.path + "/sub/x.sock");
    removeSocketPathIfInDir(dir.path, dir.path + "/sub/../plain.sock");
    removeSocketPathIfInDir(dir.path + "/sub", dir.path + "/y.sock");
    EXPECT_TRUE(std::filesystem::exists(dir.path + "/sub/x.sock"));
    EXPECT_TRUE(std::filesystem::exists(dir.path + "/plain.sock"));
    EXPECT_TRUE(std::filesystem::exists(dir.path + "/y.sock"));
    removeSocketPathIfInDir(dir.path, dir.path + "/sub/../y.sock");
    EXPECT_FALSE(std::filesystem::exists(dir.path + "/y.sock"));

    // The scan removes dead sockets but never the plain file, whose refusal is the last stale
    // error.
    deadSocket(dir.path + "/z.sock");
    const std::string err = errorOf([&] { scanSocketDir(dir.path, "", std::chrono::seconds(1)); });
    EXPECT_EQ(err, "dial unix " + dir.path + "/plain.sock: connect: connection refused");
    EXPECT_FALSE(std::filesystem::exists(dir.path + "/z.sock"));
    EXPECT_TRUE(std::filesystem::exists(dir.path + "/plain.sock"));
}

TEST(BackendClient, Durations) {
    EXPECT_EQ(parseDuration("10s"), std::chrono::seconds(10));
    EXPECT_EQ(parseDuration("1m30s"), std::chrono::seconds(90));
    EXPECT_EQ(parseDuration("250ms"), std::chrono::milliseconds(250));
    EXPECT_EQ(parseDuration("1.5s"), std::chrono::milliseconds(1500));
    EXPECT_EQ(parseDuration("0"), Duration(0));
    EXPECT_FALSE(parseDuration("10"));
    EXPECT_FALSE(parseDuration("s"));
    EXPECT_FALSE(parseDuration("5 s"));

    // Written as parseDuration reads them, so messages name the time as a user would give it.
    const std::pair<Duration, std::string> written[] = {
        {Duration(0), "0s"},
        {std::chrono::seconds(10), "10s"},
        {std::chrono::milliseconds(1500), "1.5s"},
        {std::chrono::milliseconds(300), "300ms"},
        {std::chrono::microseconds(1500), "1.5ms"},
        {std::chrono::nanoseconds(1500), "1.5\u00b5s"},
        {std::chrono::nanoseconds(7), "7ns"},
        {std::chrono::seconds(90), "1m30s"},
        {std::chrono::hours(2), "2h0m0s"},
        {-std::chrono::milliseconds(2500), "-2.5s"},
    };
    for (const auto& [duration, text] : written) {
        EXPECT_EQ(durationText(duration), text);
        EXPECT_EQ(parseDuration(text), duration) << text;
    }
}

TEST(BackendClient, FoldersAndHostsNotPrivatelyOursAreRefused) {
    TempDir dir;
    Host host(dir.path, "inst-1");
    const std::string quoted = "\"" + dir.path + "\"";
    const std::string ownUid = std::to_string(::geteuid());
    struct Case {
        std::string name;
        mode_t mode;
        bool otherUser; // another uid than ours is the trusted one
        std::string error;
    };
    const Case cases[] = {
        {"group may write", 0770, false,
         "socket folder " + quoted +
             " is writable by group or others (mode 0770); refusing "
             "to use it"},
        {"others may write", 0702, false,
         "socket folder " + quoted +
             " is writable by group or others (mode 0702); refusing "
             "to use it"},
        {"another user's", 0700, true,
         "socket folder " + quoted + " is owned by another user (uid " + ownUid +
             "); refusing to use it"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(::chmod(dir.path.c_str(), c.mode), 0);
        std::optional<wire::TrustedUserOverride> otherUser;
        if (c.otherUser) {
            otherUser.emplace(::geteuid() + 1);
        }
        SocketOptions options;
        options.socketDir = dir.path;
        options.timeout = std::chrono::seconds(5);
        // The record, the scan and the profile routing all refuse the folder.
        EXPECT_EQ(errorOf([&] { invokeWithOptions(options, "ping", {}); }), c.error) << c.name;
        EXPECT_EQ(
            errorOf([&] { pickSocketForProfile(dir.path, "chrome", "", std::chrono::seconds(1)); }),
            c.error)
            << c.name;
        EXPECT_EQ(errorOf([&] { listSocketCandidates(dir.path); }), c.error) << c.name;
        // A client changes nothing in a folder it does not trust.
        struct stat st {};
        ASSERT_EQ(::stat(dir.path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode) << c.name;
        EXPECT_EQ(host::readActiveSocketRecord(dir.path).socketPath, host.relay.path) << c.name;
    }
    ASSERT_EQ(::chmod(dir.path.c_str(), 0700), 0);

    // A host socket of another user is never sent a request, even when named explicitly.
    {
        wire::TrustedUserOverride otherUser(::geteuid() + 1);
        SocketOptions options;
        options.socketPath = host.relay.path;
        EXPECT_EQ(errorOf([&] { invokeWithOptions(options, "ping", {}); }),
                  "dial unix " + host.relay.path + ": the socket belongs to another user (uid " +
                      ownUid + ")");
    }
    {
        std::lock_guard lock(host.extension.seenMutex);
        EXPECT_TRUE(host.extension.seen.empty());
    }

    std::filesystem::create_directory_symlink(dir.path, dir.path + "-link");
    SocketOptions options;
    options.socketDir = dir.path + "-link";
    EXPECT_EQ(errorOf([&] { invokeWithOptions(options, "ping", {}); }),
              "socket folder \"" + dir.path + "-link\" is a symbolic link; refusing to use it");
    std::filesystem::remove(dir.path + "-link");

    // Once private again, the same folder serves.
    options.socketDir = dir.path;
    EXPECT_EQ(invokeWithOptions(options, "ping", {}).at("result").at("method"),
              json::value("ping"));
}
