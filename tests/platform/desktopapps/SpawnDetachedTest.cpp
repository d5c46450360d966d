// Launched programs run detached: their own process (not our child), no stream or descriptor
// of ours, the launcher's variables, the entry's folder; a launch that cannot start says why.

#include "platform/desktopapps/LinuxDesktopApps.h"
#include "tests/desktop/PeerApp.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

using namespace torvane::platform::desktopapps;
using torvane::testing::waitUntil;
namespace fs = std::filesystem;

namespace {

struct TempFolder {
    fs::path path;
    TempFolder() {
        char name[] = "/tmp/spawn-test-XXXXXX";
        path = ::mkdtemp(name);
    }
    ~TempFolder() { fs::remove_all(path); }
};

std::string readAll(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST(SpawnDetachedTest, TheProgramRunsDetachedWithTheLauncherVariables) {
    TempFolder folder;
    const auto report = folder.path / "report";
    // A descriptor this process leaves open across exec: the program must not get it.
    int leaked = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked, 0);
    const std::string script =
        "{ echo \"$$ $GIO_LAUNCHED_DESKTOP_FILE_PID $PPID\"; echo \"$GIO_LAUNCHED_DESKTOP_FILE\"; "
        "pwd; readlink /proc/$$/fd/2; [ -e /proc/$$/fd/" +
        std::to_string(leaked) +
        " ] && echo leaked; echo end; } > report.tmp && mv report.tmp report";
    ::setenv("GIO_LAUNCHED_DESKTOP_FILE", "/stale/from/our/launcher.desktop", 1);
    auto pid = spawnDetached("/bin/sh", {"sh", "-c", script}, folder.path.string(),
                             {"GIO_LAUNCHED_DESKTOP_FILE=/usr/share/applications/x.desktop"},
                             "GIO_LAUNCHED_DESKTOP_FILE_PID");
    ::unsetenv("GIO_LAUNCHED_DESKTOP_FILE");
    ::close(leaked);
    ASSERT_TRUE(waitUntil([&] { return fs::exists(report); }));
    std::istringstream lines(readAll(report));
    int shellPID = 0, variablePID = 0, parent = 0;
    lines >> shellPID >> variablePID >> parent;
    std::string desktopFile, cwd, out, last;
    lines.ignore();
    std::getline(lines, desktopFile);
    std::getline(lines, cwd);
    std::getline(lines, out);
    std::getline(lines, last);
    EXPECT_EQ(shellPID, pid);
    EXPECT_EQ(variablePID, pid);
    EXPECT_NE(parent, ::getpid());
    EXPECT_EQ(desktopFile, "/usr/share/applications/x.desktop");
    EXPECT_EQ(fs::path(cwd), folder.path);
    EXPECT_EQ(out, "/dev/null");
    EXPECT_EQ(last, "end"); // no "leaked" line
}

TEST(SpawnDetachedTest, ALaunchThatCannotStartSaysWhy) {
    struct Case {
        std::string program;
        std::optional<std::string> folder;
        std::string message;
    };
    TempFolder folder;
    const auto plain = (folder.path / "plain").string();
    std::ofstream(plain) << "not a program";
    for (const auto& c : std::vector<Case>{
             {"/nonexistent/program", std::nullopt,
              "cannot start /nonexistent/program: No such file or directory"},
             {"/bin/sh", std::string("/nonexistent/folder"),
              "cannot start /bin/sh: No such file or directory"},
             {plain, std::nullopt, "cannot start " + plain + ": Permission denied"},
         }) {
        try {
            spawnDetached(c.program, {c.program}, c.folder, {});
            ADD_FAILURE() << "started " << c.program;
        } catch (const LaunchError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}
