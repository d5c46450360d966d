#include "KinestoKit/support/TimingLog.h"

#include "KinestoKit/support/ComputerUseError.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace kinesto;
using torvane::platform::ManualClock;

TEST(TimingLog, SwitchWords) {
    EXPECT_TRUE(switchIsOn(std::string(" Yes\n")));
    EXPECT_TRUE(switchIsOn(std::string("1")));
    EXPECT_FALSE(switchIsOn(std::string("2")));
    EXPECT_FALSE(switchIsOn(std::string("enabled")));
    EXPECT_FALSE(switchIsOn(std::string("")));
    EXPECT_FALSE(switchIsOn(std::nullopt));
}

TEST(TimingLog, MeasureWritesALineOnEveryWayOut) {
    ManualClock clock;
    std::vector<std::string> lines;
    TimingLog::setSink([&](std::string_view l) { lines.emplace_back(l); });
    TimingLog::setEnabled(true);
    int v = TimingLog::measure(
        "snapshot.tree_walk",
        [&] {
            clock.advance(0.01234);
            return 7;
        },
        clock);
    EXPECT_EQ(v, 7);
    // The body's error passes on unchanged, of its own kind and with its own text.
    try {
        TimingLog::measure(
            "snapshot.window_capture",
            [&]() -> int {
                clock.advance(0.002);
                throw ComputerUseError::stateUnavailable("the window went away");
            },
            clock);
        ADD_FAILURE() << "the error was swallowed";
    } catch (const ComputerUseError& e) {
        EXPECT_EQ(e.kind(), ComputerUseError::Kind::stateUnavailable);
        EXPECT_EQ(e.text(), "the window went away");
    }
    TimingLog::setEnabled(false);
    TimingLog::log("off", clock.now(), clock);
    TimingLog::setSink(nullptr);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "[kinesto] timing snapshot.tree_walk 12.3ms\n");
    EXPECT_EQ(lines[1], "[kinesto] timing snapshot.window_capture 2.0ms\n");
}

TEST(TimingLog, PacingSettings) {
    auto ms = [](const char* v) {
        return InputTiming::milliseconds("KINESTO_TYPE_CHUNK_DELAY_MS", 20,
                                         {{"KINESTO_TYPE_CHUNK_DELAY_MS", v}});
    };
    EXPECT_DOUBLE_EQ(ms("5"), 0.005);
    EXPECT_DOUBLE_EQ(ms("-3"), 0);
    EXPECT_DOUBLE_EQ(ms("abc"), 0.02);
    EXPECT_DOUBLE_EQ(ms(" 5"), 0.02);
    EXPECT_DOUBLE_EQ(InputTiming::milliseconds("X", 100, {}), 0.1);
    EXPECT_DOUBLE_EQ(InputTiming::factor("S", 0.2, {{"S", "1.5"}}), 1.5);
    EXPECT_DOUBLE_EQ(InputTiming::factor("S", 0.2, {{"S", "0"}}), 0);
}

TEST(TimingLog, WaitUntilPollsOnTheInjectedClock) {
    ManualClock clock;
    int calls = 0;
    EXPECT_FALSE(waitUntil(
        0, [&](double) { return ++calls, true; }, 0.01, clock));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(waitUntil(
                  1, [](double) { return true; }, 0.01, clock),
              0.0);
    auto elapsed = waitUntil(
        1, [](double e) { return e >= 0.045; }, 0.01, clock);
    ASSERT_TRUE(elapsed);
    EXPECT_NEAR(*elapsed, 0.05, 1e-9);
    EXPECT_FALSE(waitUntil(
        0.1, [](double) { return false; }, 0.01, clock));
}
