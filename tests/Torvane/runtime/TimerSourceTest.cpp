#include "Torvane/runtime/TimerSource.h"

#include "RuntimeTestSupport.h"
#include "Torvane/runtime/ContinuousTimerSource.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace torvane::runtime;
using namespace torvane::runtime::testing;
using namespace std::chrono_literals;

TEST(TimerSource, ManualTimersFireInDeadlineOrderWhenTimeIsMoved) {
    ManualTimerSource timers;
    std::vector<int> fired;
    timers.start(86400s, [&] { fired.push_back(3); });
    timers.start(10s, [&] { fired.push_back(1); });
    const auto cancelled = timers.start(20s, [&] { fired.push_back(2); });
    timers.start(65s, [&] {
        fired.push_back(4);
        timers.start(1s, [&] { fired.push_back(5); }); // set from a firing timer
    });
    timers.cancel(cancelled);
    timers.advance(9s);
    EXPECT_TRUE(fired.empty());
    timers.advance(60s);
    EXPECT_EQ(fired, (std::vector<int>{1, 4, 5}));
    EXPECT_EQ(timers.untilNext(), 86400s - 69s);
    timers.advance(24h);
    EXPECT_EQ(fired, (std::vector<int>{1, 4, 5, 3}));
    EXPECT_EQ(timers.pendingCount(), 0u);
}

TEST(TimerSource, SystemTimersFireOnTheEventLoopUnlessCancelled) {
    app();
    SystemTimerSource timers;
    int fired = 0;
    const auto dropped = timers.start(0s, [&] { fired += 10; });
    timers.start(0s, [&] { fired += 1; });
    timers.cancel(dropped);
    ASSERT_TRUE(spinUntil([&] { return fired > 0; }));
    EXPECT_EQ(fired, 1);
}

// Waits on the boot-time clock: a timer fires once that clock has passed its delay, never
// earlier and never from inside start, and a cancelled one never.
TEST(TimerSource, ContinuousTimersFireByTheBootTimeClock) {
    app();
    ContinuousTimerSource timers;
    std::vector<double> fired;
    const double started = ContinuousTimerSource::now();
    timers.start(50ms, [&] { fired.push_back(ContinuousTimerSource::now()); });
    const auto dropped = timers.start(0s, [&] { fired.push_back(-1); });
    timers.start(0s, [&] { fired.push_back(0); });
    timers.cancel(dropped);
    EXPECT_TRUE(fired.empty());
    ASSERT_TRUE(spinUntil([&] { return fired.size() == 2; }));
    EXPECT_EQ(fired[0], 0);
    EXPECT_GE(fired[1] - started, 0.05);
}

// One boot-time timer serves every wait, so the order and the bookkeeping are ours: waits fire by
// deadline, one cancelled by an earlier one never fires, and a timer may end its own source.
TEST(TimerSource, ContinuousTimersKeepDeadlineOrderThroughWhatTheyRun) {
    app();
    auto timers = std::make_unique<ContinuousTimerSource>();
    std::vector<char> fired;
    timers->start(30ms, [&] { fired.push_back('a'); });
    TimerSource::TimerId c = 0;
    timers->start(10ms, [&] {
        fired.push_back('b');
        timers->cancel(c);
    });
    c = timers->start(20ms, [&] { fired.push_back('c'); });
    timers->start(0s, [&] {
        fired.push_back('d');
        timers->start(0s, [&] { fired.push_back('e'); });
    });
    ASSERT_TRUE(spinUntil([&] { return fired.size() == 4; }));
    EXPECT_EQ(fired.front(), 'd');
    EXPECT_EQ(fired.back(), 'a');
    EXPECT_EQ(std::count(fired.begin(), fired.end(), 'c'), 0);

    bool ended = false;
    bool after = false;
    timers->start(0s, [&] {
        timers.reset();
        ended = true;
    });
    timers->start(0s, [&] { after = true; });
    ASSERT_TRUE(spinUntil([&] { return ended; }));
    EXPECT_FALSE(after);
}
