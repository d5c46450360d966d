#include "Torvane/runtime/TimerSource.h"

#include "RuntimeTestSupport.h"

#include <gtest/gtest.h>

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
