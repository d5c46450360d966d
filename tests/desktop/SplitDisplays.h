#pragma once
// The test desktop's one screen split into two displays side by side with RandR monitors
// (`xrandr --setmonitor`), as a desk of two monitors shows to the app, and joined again.

#include "tests/desktop/PeerApp.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace torvane::testing {

// Runs xrandr on the test display and waits for it to end.
inline void xrandr(const std::vector<std::string>& args) {
    auto run = PeerApp::start("xrandr", args);
    EXPECT_EQ(run.wait(std::chrono::seconds(20)), ProcessEnding::exited(0))
        << "xrandr " << args.front();
}

// The screen's left and right halves (1280 × 1600 each of the test desktop's 2560 × 1600) as
// two monitors, the left one primary.
inline void splitDisplays() {
    xrandr({"--setmonitor", "torvane-left", "1280/338x1600/423+0+0", "screen"});
    xrandr({"--setmonitor", "torvane-right", "1280/338x1600/423+1280+0", "none"});
}

// One display again.
inline void joinDisplays() {
    xrandr({"--delmonitor", "torvane-right"});
    xrandr({"--delmonitor", "torvane-left"});
}

} // namespace torvane::testing
