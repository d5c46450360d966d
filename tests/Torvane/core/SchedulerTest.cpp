// The Qt scheduler's one-off work on a real event loop: work called off does not run and the
// rest does, and calling off work that already ran reaches no later work, even one whose timer
// took the same id.

#include "Torvane/core/Clock.h"

#include <QTest>
#include <gtest/gtest.h>

using torvane::identity::Scheduled;
using torvane::identity::Scheduler;
using namespace std::chrono_literals;

TEST(QtScheduler, WorkCalledOffDoesNotRunAndTheRestDoes) {
    auto& timers = Scheduler::qt();
    bool calledOffRan = false;
    bool laterRan = false;
    Scheduled calledOff = timers.after(1ms, [&] { calledOffRan = true; });
    timers.after(20ms, [&] { laterRan = true; });
    calledOff.cancel();
    calledOff.cancel(); // a second call changes nothing
    ASSERT_TRUE(QTest::qWaitFor([&] { return laterRan; }, 10000));
    EXPECT_FALSE(calledOffRan);
}

TEST(QtScheduler, CallingOffWorkThatRanLeavesLaterWorkAlone) {
    auto& timers = Scheduler::qt();
    int ran = 0;
    // Each next piece likely takes the timer id its predecessor gave back.
    Scheduled first = timers.after(1ms, [&] { ++ran; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran == 1; }, 10000));
    Scheduled second = timers.after(1ms, [&] { ++ran; });
    first.cancel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran == 2; }, 10000))
        << "the later work was called off";
    Scheduled{}.cancel(); // an empty handle calls off nothing
}
