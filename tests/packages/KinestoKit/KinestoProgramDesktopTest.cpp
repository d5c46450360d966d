// The kinesto program as a user runs it on the test desktop: the doctor, a snapshot of the
// test app launched in the background from its desktop entry, the app listing, and the
// desktop's attention requests of that app.

#include "platform/desktop/DesktopBackends.h"
#include "platform/desktopapps/LinuxDesktopApps.h"
#include "tests/desktop/PeerApp.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <xcb/xcb.h>

using namespace torvane::platform;
using torvane::testing::waitUntil;
namespace fs = std::filesystem;

namespace {

struct Run {
    int status = -1;
    std::string out;
    std::string err;
};

Run kinesto(const QStringList& arguments, const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QString::fromLocal8Bit(qgetenv("TORVANE_BINARY_DIR")) + "/bin/kinesto",
                  arguments);
    process.closeWriteChannel();
    Run run;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        run.err = "did not finish";
        return run;
    }
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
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
    fs::path data_;
    QProcessEnvironment environment_;
    std::vector<int> launched_;
};

} // namespace

TEST_F(KinestoProgram, TheDoctorFindsWhatComputerUseNeeds) {
    auto run = kinesto({"doctor"}, environment_);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')),
              "Permissions: accessibility=granted, screenRecording=granted");
    EXPECT_NE(run.out.find("\nSynthetic input (XTEST): ok\n"), std::string::npos) << run.out;

    auto noDisplay = environment_;
    noDisplay.remove("DISPLAY");
    run = kinesto({"doctor"}, noDisplay);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("Display: DISPLAY is not set."), std::string::npos) << run.out;
}

TEST_F(KinestoProgram, ASnapshotLaunchesTheAppInTheBackgroundAndTheListingShowsIt) {
    auto run = kinesto({"snapshot", "--max-tree-depth", "4", "kinesto test app"}, environment_);
    std::smatch pid;
    ASSERT_TRUE(std::regex_search(
        run.out, pid, std::regex("App=dev\\.torvane\\.KinestoTestApp \\(pid ([0-9]+)\\)")))
        << run.out << run.err;
    // The match points into this run's output, which the next run replaces.
    const std::string launched = pid[1];
    launched_.push_back(std::stoi(launched));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\", App: Kinesto Test App.\n"), std::string::npos) << run.out;

    run = kinesto({"list-apps"}, environment_);
    EXPECT_EQ(run.status, 0) << run.err;
    // Nothing else was in front of the test desktop, so the app may have come to the front.
    const std::string line = "Kinesto Test App \u2014 dev.torvane.KinestoTestApp [";
    auto at = run.out.find(line);
    ASSERT_NE(at, std::string::npos) << run.out;
    auto flags = run.out.substr(at + line.size(), run.out.find('\n', at) - at - line.size());
    EXPECT_TRUE(flags == "running]" || flags == "frontmost, running]") << flags;

    // Found again by its identifier, in any letter case, without a second launch.
    run = kinesto({"snapshot", "DEV.TORVANE.KINESTOTESTAPP"}, environment_);
    EXPECT_NE(run.out.find("(pid " + launched + ")"), std::string::npos) << run.out << run.err;

    run = kinesto({"snapshot", "com.bitwarden.desktop"}, environment_);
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

int main(int argc, char** argv) {
    return torvane::testing::runDesktopTests(argc, argv);
}
