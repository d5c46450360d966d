// The real app at rest on the test desktop, as the run command starts it: once the Home has
// shown and settled, no window of the app swaps a frame for a few seconds, with the Home open
// and again once it is closed (the dock and the tray left). The app traces every frame it
// swaps (TORVANE_FRAME_TRACE), naming the window and what in it was running; a frame at rest
// fails the test with those lines.

#include "tests/desktop/PeerApp.h"
#include "tests/desktop/RunCommandApp.h"

#include <QDir>
#include <QTemporaryDir>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>

namespace {

using namespace std::chrono_literals;
using torvane::testing::RunCommandApp;
using torvane::testing::waitUntil;

constexpr const char* frameLine = "[frames] window ";

QString environmentPath(const char* name) {
    return QString::fromLocal8Bit(std::getenv(name));
}

// The frame lines of the log from line `from` on, each once.
std::string framesSince(const std::string& log, std::size_t from) {
    std::istringstream lines(log);
    std::set<std::string> seen;
    std::string out;
    std::size_t n = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.find(frameLine) == std::string::npos) {
            continue;
        }
        if (n++ >= from && seen.insert(line.substr(line.find(frameLine))).second) {
            out += "\n  " + line.substr(line.find(frameLine));
        }
    }
    return out;
}

std::size_t frameCount(const std::string& log) {
    std::size_t n = 0;
    for (auto at = log.find(frameLine); at != std::string::npos; at = log.find(frameLine, at + 1)) {
        ++n;
    }
    return n;
}

class AppAtRest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(torvane::platform::desktopBackends().atspi, nullptr)
            << torvane::platform::desktopBackends().reason;
        // The folder sort only has to end before the Home rests: a step each 20 ms.
        ASSERT_TRUE(torvane::testing::writeHomeScenario(dir.filePath("home.json"), 50, 20));
        run = std::make_unique<RunCommandApp>(
            RunCommandApp::Paths{TORVANE_APP, environmentPath("TORVANE_BINARY_DIR"),
                                 environmentPath("TORVANE_SOURCE_DIR")},
            RunCommandApp::Options{
                true, dir.filePath("home.json"), {{"TORVANE_FRAME_TRACE", "1"}}});
        ASSERT_TRUE(run->app()) << run->error();
        ASSERT_TRUE(run->logged("[frames] tracing every frame", 60s)) << run->log();
    }

    // Waits until no frame has been swapped for a while (what the last change started has
    // ended); false when frames kept coming until the deadline.
    bool quiet() {
        std::size_t last = frameCount(run->log());
        auto since = std::chrono::steady_clock::now();
        return waitUntil(
            [&] {
                const std::size_t now = frameCount(run->log());
                if (now != last) {
                    last = now;
                    since = std::chrono::steady_clock::now();
                }
                return std::chrono::steady_clock::now() - since >= 1500ms;
            },
            30s);
    }
    // The frames swapped over a few seconds from now, each line once; empty when none was.
    std::string framesOverAFewSeconds() {
        const std::size_t before = frameCount(run->log());
        waitUntil([&] { return frameCount(run->log()) != before; }, 4s);
        return framesSince(run->log(), before);
    }

    QTemporaryDir dir;
    std::unique_ptr<RunCommandApp> run;
};

TEST_F(AppAtRest, NoWindowSwapsAFrameWithTheHomeOpenOrClosed) {
    ASSERT_TRUE(run->signIn()) << "\"Sign in with Google\" could not be pressed";
    ASSERT_TRUE(run->logged("[home] finished loading", 60s)) << run->log();
    EXPECT_GT(frameCount(run->log()), 0u) << "the trace saw none of the Home's first frames";
    // A Home of fifty chats offers folders once, with its demos playing; sorted into folders
    // (so that the new-folder button does not ask for a first folder), the Home rests.
    ASSERT_TRUE(run->press("Automatically organize", 60s)) << "the folders were not offered";
    ASSERT_TRUE(run->press("Done", 120s)) << "the sort never finished";

    EXPECT_TRUE(quiet()) << "the app's windows never stopped swapping frames:"
                         << framesSince(run->log(), frameCount(run->log()) - 1);
    EXPECT_EQ(framesOverAFewSeconds(), "") << "frames swapped with the Home open at rest";

    ASSERT_TRUE(torvane::testing::closeWindowOf(*run->app(), "Torvane"));
    ASSERT_TRUE(waitUntil([&] { return !torvane::testing::showsWindow(*run->app(), "Torvane"); }))
        << "the Home did not close";
    EXPECT_TRUE(quiet()) << "the app's windows never stopped swapping frames once the Home closed";
    EXPECT_EQ(framesOverAFewSeconds(), "") << "frames swapped with the Home closed";
}

} // namespace

int main(int argc, char** argv) {
    return torvane::testing::runDesktopTests(argc, argv);
}
