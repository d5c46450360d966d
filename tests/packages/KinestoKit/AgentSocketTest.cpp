// The app agent's socket: a turn-ended message from a peer of this user reaches the handler,
// a peer of another user (one the server does not trust, and a real process of another user)
// is refused unread, and the socket is only served from a private folder. Also the doctor's
// report for each state of the session.

#include "KinestoKit/program/AppAgentSocket.h"
#include "KinestoKit/service/PermissionSupport.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kinesto;
namespace fs = std::filesystem;

namespace {

struct RuntimeFolder {
    fs::path path;
    RuntimeFolder() {
        char name[] = "/tmp/agent-runtime-XXXXXX";
        path = ::mkdtemp(name);
    }
    ~RuntimeFolder() { fs::remove_all(path); }
};

struct Received {
    std::mutex mutex;
    std::vector<std::optional<std::string>> payloads;
    AppAgentSocketServer::TurnEndedHandler handler() {
        return [this](const std::optional<std::string>& p) {
            std::lock_guard lock(mutex);
            payloads.push_back(p);
        };
    }
};

void expectRefused(const fs::path& path, const std::string& message) {
    Received received;
    try {
        AppAgentSocketServer server(path, ::getuid(), received.handler());
        ADD_FAILURE() << "served " << path;
    } catch (const AppAgentSocketError& e) {
        EXPECT_EQ(std::string(e.what()), message);
    }
}

} // namespace

TEST(AgentSocketTest, ATurnEndedMessageOfThisUserReachesTheServer) {
    RuntimeFolder runtime;
    auto path = appAgentSocketPath(runtime.path.string(), "host-session-1");
    ASSERT_TRUE(path);
    EXPECT_EQ(path->parent_path(), runtime.path / "kinesto");
    Received received;
    {
        AppAgentSocketServer server(*path, ::getuid(), received.handler());
        struct stat st {};
        ASSERT_EQ(::stat(path->parent_path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_TRUE(sendTurnEnded(*path, std::string("{\"turn\":1}")));
        EXPECT_TRUE(sendTurnEnded(*path, std::nullopt));
        EXPECT_EQ(server.refusedPeers(), 0);
    }
    EXPECT_EQ(received.payloads,
              (std::vector<std::optional<std::string>>{"{\"turn\":1}", std::nullopt}));
    // The socket went with its server: nobody takes the message now.
    EXPECT_FALSE(fs::exists(*path));
    EXPECT_FALSE(sendTurnEnded(*path, std::nullopt));
    EXPECT_EQ(appAgentSocketPath(std::nullopt, "x"), std::nullopt);
    EXPECT_EQ(appAgentSocketPath("relative", "x"), std::nullopt);
}

TEST(AgentSocketTest, APeerOfAnotherUserIsRefusedUnread) {
    RuntimeFolder runtime;
    auto path = *appAgentSocketPath(runtime.path.string(), std::nullopt);
    Received received;
    // The server trusts a user this test does not run as.
    AppAgentSocketServer server(path, ::getuid() + 1, received.handler());
    EXPECT_FALSE(sendTurnEnded(path, std::string("payload")));
    EXPECT_EQ(server.refusedPeers(), 1);
    std::lock_guard lock(received.mutex);
    EXPECT_TRUE(received.payloads.empty());
}

TEST(AgentSocketTest, AProcessOfAnotherUserThatReachesTheSocketIsRefusedUnread) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can run a process as another user";
    }
    RuntimeFolder runtime;
    auto path = *appAgentSocketPath(runtime.path.string(), "other-user");
    Received received;
    AppAgentSocketServer server(path, ::getuid(), received.handler());
    // The private folder keeps other users out; opened up, the peer's user is what is left.
    fs::permissions(runtime.path, fs::perms::owner_all | fs::perms::others_exec);
    fs::permissions(path.parent_path(), fs::perms::owner_all | fs::perms::others_exec);
    fs::permissions(path, fs::perms::all);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only system calls from here on: the parent has threads.
        constexpr uid_t nobody = 65534;
        if (::setgroups(0, nullptr) != 0 || ::setresgid(nobody, nobody, nobody) != 0 ||
            ::setresuid(nobody, nobody, nobody) != 0) {
            ::_exit(2);
        }
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::memcpy(a.sun_path, path.c_str(),
                    std::min(path.native().size(), sizeof a.sun_path - 1));
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::_exit(3);
        }
        const char message[] = "{\"message\":\"turn-ended\",\"payload\":\"from nobody\"}\n";
        // The server may have closed the connection already: no SIGPIPE for that.
        [[maybe_unused]] auto sent = ::send(fd, message, sizeof message - 1, MSG_NOSIGNAL);
        char answer[64];
        ::_exit(::read(fd, answer, sizeof answer) > 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1)
        << "0: answered, 2: could not become nobody, 3: no connection";
    EXPECT_EQ(server.refusedPeers(), 1);
    std::lock_guard lock(received.mutex);
    EXPECT_TRUE(received.payloads.empty());
}

TEST(AgentSocketTest, TheSocketIsServedOnlyFromAPrivateFolderOnce) {
    RuntimeFolder runtime;
    auto open = runtime.path / "open";
    fs::create_directory(open);
    fs::permissions(open, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    expectRefused(open / "kinesto-agent.sock",
                  "agent socket folder " + open.string() + " is not private to this user");

    auto mine = runtime.path / "mine";
    fs::create_directory(mine);
    fs::permissions(mine, fs::perms::owner_all);
    std::ofstream(mine / "kinesto-agent.sock") << "a file";
    expectRefused(mine / "kinesto-agent.sock",
                  "agent socket " + (mine / "kinesto-agent.sock").string() +
                      " cannot be made: something else is in its place");

    Received received;
    auto path = mine / "kinesto-agent-1.sock";
    AppAgentSocketServer first(path, ::getuid(), received.handler());
    expectRefused(path, "agent socket " + path.string() + " is served by another agent already");
    EXPECT_TRUE(sendTurnEnded(path, std::nullopt));
}

TEST(DoctorTest, EachMissingPieceIsReportedWithItsFix) {
    DesktopProbe good{":7", true, true, true, true};
    EXPECT_EQ(doctorReport(good), "Permissions: accessibility=granted, screenRecording=granted\n"
                                  "Display: ok (:7)\n"
                                  "Accessibility bus: ok\n"
                                  "Synthetic input (XTEST): ok");
    EXPECT_TRUE(PermissionDiagnostics::from(good).allGranted());

    struct Case {
        DesktopProbe probe;
        std::string summary;
        std::vector<bool> ok;
        std::string firstProblem;
    };
    const std::vector<Case> cases = {
        {{std::nullopt, false, std::nullopt, false, false},
         "Permissions: accessibility=missing, screenRecording=missing",
         {false, false, false},
         "Display: DISPLAY is not set. Run kinesto inside the desktop session, or set DISPLAY to "
         "its X11 display."},
        {{":7", true, false, true, true},
         "Permissions: accessibility=missing, screenRecording=granted",
         {true, false, true},
         "Accessibility bus: switched off. Run `kinesto doctor` to switch it on (or `gsettings "
         "set org.gnome.desktop.interface toolkit-accessibility true`), then restart the apps "
         "computer use should read."},
        {{":7", true, true, false, false},
         "Permissions: accessibility=missing, screenRecording=granted",
         {true, false, false},
         "Accessibility bus: switched on, but its registry does not answer. Restart the desktop "
         "session's accessibility bus (at-spi-bus-launcher) or log in again."},
        {{":9", false, true, true, false},
         "Permissions: accessibility=granted, screenRecording=missing",
         {false, true, false},
         "Display: cannot connect to :9. Run kinesto inside the desktop session, with DISPLAY "
         "naming its X11 display (a Wayland session's XWayland display serves X11 apps)."},
    };
    for (const auto& c : cases) {
        auto diagnostics = PermissionDiagnostics::from(c.probe);
        EXPECT_EQ(diagnostics.summary(), c.summary);
        EXPECT_FALSE(diagnostics.allGranted());
        auto checks = doctorChecks(c.probe);
        std::vector<bool> ok;
        std::string first;
        for (auto& check : checks) {
            ok.push_back(check.ok);
            if (!check.ok && first.empty()) {
                first = check.name + ": " + check.text;
            }
        }
        EXPECT_EQ(ok, c.ok) << c.summary;
        EXPECT_EQ(first, c.firstProblem);
    }
    auto none = PermissionDiagnostics::from({});
    EXPECT_EQ(none.missingPermissions(),
              (std::vector<SystemPermissionKind>{SystemPermissionKind::accessibility,
                                                 SystemPermissionKind::screenRecording}));
    EXPECT_EQ(title(SystemPermissionKind::screenRecording), "Screenshots");
}
