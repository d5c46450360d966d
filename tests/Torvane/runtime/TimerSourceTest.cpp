#include "Torvane/runtime/TimerSource.h"

#include "RuntimeTestSupport.h"
#include "Torvane/core/AppTask.h"
#include "Torvane/runtime/ContinuousTimerSource.h"
#include "Torvane/runtime/TimerWait.h"

#include <algorithm>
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

namespace {

// A coroutine's wait on `timers`, with a local that tells whether its frame has unwound.
QCoro::Task<void> waitOn(std::shared_ptr<TimerSource> timers, TimerSource::Duration delay,
                         std::shared_ptr<bool> unwound) {
    struct Unwinds {
        std::shared_ptr<bool> flag;
        ~Unwinds() { *flag = true; }
    } unwinds{std::move(unwound)};
    TimerWait wait{std::move(timers), delay};
    co_await wait;
}

bool cancelled(const std::exception_ptr& error) {
    if (!error) {
        return false;
    }
    try {
        std::rethrow_exception(error);
    } catch (const torvane::identity::TaskCancelled&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

// An owner's timers on a shared source: they fire as the shared one moves; at the owner's end a
// coroutine still waiting unwinds with the cancellation (waiting directly, or through a scope of
// its own, or starting after the end), a plain timer never fires, and nothing of the owner's is
// left on the shared source, while another owner's timer there runs on.
TEST(TimerSource, AScopeEndsItsOwnWaitsAndLeavesOthersOnTheSharedSource) {
    auto shared = std::make_shared<ManualTimerSource>();
    auto scope = std::make_shared<ScopedTimerSource>(shared);
    auto inner = std::make_shared<ScopedTimerSource>(scope); // a scope within the owner's

    int othersFired = 0;
    shared->start(20s, [&] { ++othersFired; });
    int plainFired = 0;
    scope->start(5s, [&] { ++plainFired; });
    scope->start(30s, [&] { plainFired += 10; });

    struct Case {
        const char* what;
        std::shared_ptr<TimerSource> timers;
        TimerSource::Duration delay;
        bool endsFirst; // whether its time comes before the owner's end
    };
    const Case cases[] = {
        {"a wait that falls due first", scope, 5s, true},
        {"a wait pending at the end", scope, 60s, false},
        {"a wait through an inner scope", inner, 60s, false},
    };
    struct Watched {
        std::shared_ptr<bool> unwound = std::make_shared<bool>(false);
        std::shared_ptr<Outcome<void>> outcome;
    };
    std::vector<Watched> watched(std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        watched[i].outcome = watch(waitOn(cases[i].timers, cases[i].delay, watched[i].unwound));
    }
    shared->advance(10s);
    EXPECT_EQ(plainFired, 1);
    scope->end();
    EXPECT_EQ(shared->pendingCount(), 1u) << "only the other owner's timer is left";
    EXPECT_EQ(scope->pendingCount(), 0u);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_TRUE(watched[i].outcome->done);
        EXPECT_TRUE(*watched[i].unwound);
        EXPECT_EQ(cancelled(watched[i].outcome->error), !cases[i].endsFirst);
    }

    // After the end: a wait ends at once, a plain timer never fires, on either scope.
    for (const auto& timers :
         {std::shared_ptr<TimerSource>(scope), std::shared_ptr<TimerSource>(inner)}) {
        auto unwound = std::make_shared<bool>(false);
        auto late = watch(waitOn(timers, 1s, unwound));
        EXPECT_TRUE(late->done);
        EXPECT_TRUE(*unwound);
        EXPECT_TRUE(cancelled(late->error));
        timers->start(1s, [&] { plainFired += 100; });
    }
    shared->advance(60s);
    EXPECT_EQ(plainFired, 1);
    EXPECT_EQ(othersFired, 1);
    EXPECT_EQ(shared->pendingCount(), 0u);
}
