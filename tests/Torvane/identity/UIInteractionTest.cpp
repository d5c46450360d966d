#include "Torvane/identity/NativeAnalytics.h"
#include "tests/Torvane/identity/TestSupport.h"

#include <QCoroTask>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace torvane::identity;
using namespace torvane::identity::test;
namespace json = boost::json;

namespace {

struct TimedOut : std::runtime_error, NamedErrorType {
    TimedOut()
        : std::runtime_error("The local runtime did not respond in time.") {}
    std::string errorTypeName() const override { return "requestTimedOut"; }
};

struct RemoteRuntimeError : std::runtime_error {
    RemoteRuntimeError()
        : std::runtime_error("The local runtime request failed.") {}
};

class InteractionTest : public ::testing::Test {
protected:
    InteractionTest()
        : defaults(dir.filePath("d.ini"))
        , analytics(client, defaults, clock, scheduler, {}) {}

    // Events are kept unfolded before configuration, which makes them easy to read here.
    std::vector<NativeAnalytics::Pending> events(const std::string& name) const {
        std::vector<NativeAnalytics::Pending> out;
        for (const auto& p : analytics.pending()) {
            if (p.event == name) {
                out.push_back(p);
            }
        }
        return out;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& p : analytics.pending()) {
            out.push_back(p.event);
        }
        return out;
    }

    // A traced runtime call that waits for `gate`.
    AppTask<int> call(const std::string& method, Gate<int> gate) {
        return analytics.response(method,
                                  [gate]() mutable -> AppTask<int> { co_return co_await gate; });
    }

    QTemporaryDir dir;
    ManualClock clock;
    ManualScheduler scheduler;
    FakeAnalyticsClient client;
    UserDefaults defaults;
    NativeAnalytics analytics;
};

} // namespace

TEST_F(InteractionTest, HandlerWithoutTasksCompletesRightAfterIt) {
    analytics.action("Home.open", "home",
                     {{"interactionId", "mine"}, {"status", "x"}, {"durationMs", 1}}, [&] {
                         EXPECT_EQ(names(), std::vector<std::string>{"ui_action"});
                         clock.advance(0.5);
                     });
    ASSERT_EQ(names(), (std::vector<std::string>{"ui_action", "ui_action_completed"}));
    const auto& action = analytics.pending()[0].properties;
    EXPECT_NE(action.at("interactionId"), "mine");
    EXPECT_EQ(action.at("interactionId").as_string().size(), 36u);
    EXPECT_EQ(action.at("controlId"), "Home.open");
    EXPECT_EQ(action.at("status"), "x") << "caller keys other than the three stay on ui_action";
    EXPECT_EQ(action.at("durationMs"), 1);
    const auto& done = analytics.pending()[1].properties;
    EXPECT_EQ(done.at("status"), "completed");
    EXPECT_EQ(done.at("durationMs"), 500.0);
    EXPECT_EQ(done.at("completion"), "handler_and_tasks");
    EXPECT_EQ(done.at("interactionId"), action.at("interactionId"));
    EXPECT_EQ(UIInteraction::current(), nullptr);
}

TEST_F(InteractionTest, CompletesAfterTheLaterOfTwoCountedTasks) {
    Gate<int> first, second;
    analytics.action("c", "home", {}, [&] {
        analytics.task([first]() mutable -> AppTask<int> { co_return co_await first; });
        analytics.task([second]() mutable -> AppTask<int> { co_return co_await second; });
    });
    EXPECT_TRUE(events("ui_action_completed").empty());
    clock.advance(1);
    second.open(2);
    EXPECT_TRUE(events("ui_action_completed").empty());
    clock.advance(1);
    first.open(1);
    const auto done = events("ui_action_completed");
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].properties.at("durationMs"), 2000.0);
}

TEST_F(InteractionTest, NestedTasksAndActionsJoinTheOpenInteraction) {
    Gate<int> outer, inner;
    analytics.action("c", "home", {}, [&] {
        analytics.task([&, outer]() mutable -> AppTask<void> {
            co_await outer;
            // Still open: this action joins it and its task is counted on it.
            analytics.action("inner", "home", {}, [&] {
                analytics.task([inner]() mutable -> AppTask<int> { co_return co_await inner; });
            });
        });
    });
    outer.open(0);
    EXPECT_EQ(events("ui_action").size(), 1u);
    EXPECT_TRUE(events("ui_action_completed").empty());
    inner.open(0);
    EXPECT_EQ(events("ui_action_completed").size(), 1u);
}

TEST_F(InteractionTest, AnActionAfterItsInteractionFinishedOpensANewOne) {
    Gate<int> later;
    analytics.action("c", "home", {}, [&] {
        // A plain (uncounted) task: the interaction finishes without it.
        [](NativeAnalytics& a, Gate<int> g) -> AppTask<void> {
            co_await g;
            EXPECT_EQ(UIInteraction::active(), nullptr);
            a.action("again", "home", {}, [] {});
        }(analytics, later);
    });
    EXPECT_EQ(events("ui_action_completed").size(), 1u);
    later.open(0);
    EXPECT_EQ(events("ui_action").size(), 2u);
    EXPECT_EQ(events("ui_action").back().properties.at("controlId"), "again");
}

TEST_F(InteractionTest, TaskOutsideAnInteractionReportsNothing) {
    Gate<int> g;
    auto t = analytics.task([g]() mutable -> AppTask<int> { co_return co_await g; });
    g.open(7);
    EXPECT_EQ(t.result(), 7);
    EXPECT_TRUE(analytics.pending().empty());
}

TEST_F(InteractionTest, CancelledTaskTurnsCompletedIntoCancelledButKeepsFailed) {
    for (const bool failFirst : {false, true}) {
        Gate<int> g;
        AppTask<int> handle;
        analytics.action("c", "home", {}, [&] {
            if (failFirst) {
                UIInteraction::active()->status = "failed";
            }
            handle = analytics.task([g]() mutable -> AppTask<int> { co_return co_await g; });
        });
        handle.cancel();
        g.open(1); // the operation still runs to its end
        EXPECT_EQ(handle.result(), 1);
        EXPECT_EQ(events("ui_action_completed").back().properties.at("status"),
                  failFirst ? "failed" : "cancelled");
    }
}

TEST_F(InteractionTest, InterleavedInteractionsKeepTheirOwnBindingAcrossAwaits) {
    Gate<int> waitA, waitB, replyA, replyB;
    analytics.action("A", "home", {}, [&] {
        analytics.task([&, waitA, replyA]() mutable -> AppTask<void> {
            co_await waitA;
            co_await call("chats.list", replyA);
        });
    });
    analytics.action("B", "dock", {}, [&] {
        analytics.task([&, waitB, replyB]() mutable -> AppTask<void> {
            co_await waitB;
            co_await call("chats.open", replyB);
        });
    });
    const std::string idA(events("ui_action")[0].properties.at("interactionId").as_string());
    const std::string idB(events("ui_action")[1].properties.at("interactionId").as_string());

    waitB.open(0); // B resumes first and starts its call
    EXPECT_EQ(UIInteraction::current(), nullptr) << "the resumer's binding comes back";
    waitA.open(0);
    EXPECT_EQ(UIInteraction::current(), nullptr);
    replyA.fail(TimedOut());
    replyB.open(1);

    const auto responses = events("ui_action_response");
    ASSERT_EQ(responses.size(), 2u);
    EXPECT_EQ(responses[0].properties.at("interactionId"), json::value(idA));
    EXPECT_EQ(responses[0].properties.at("method"), "chats.list");
    EXPECT_EQ(responses[0].properties.at("status"), "failed");
    EXPECT_EQ(responses[1].properties.at("interactionId"), json::value(idB));
    EXPECT_EQ(responses[1].properties.at("status"), "succeeded");
    const auto completed = events("ui_action_completed");
    ASSERT_EQ(completed.size(), 2u);
    EXPECT_EQ(completed[0].properties.at("interactionId"), json::value(idA));
    EXPECT_EQ(completed[0].properties.at("status"), "failed");
    EXPECT_EQ(completed[1].properties.at("status"), "completed");
}

TEST_F(InteractionTest, AnAwaitThatCompletesAtOnceKeepsTheResumersBinding) {
    // After a real suspension the task runs on its resumer's stack; an await that is ready at
    // once (a finished task, an opened gate) must not hand the task's binding to the resumer.
    Gate<int> wait, ready;
    ready.open(2);
    AppTask<int> done = [](Gate<int> g) -> AppTask<int> { co_return co_await g; }(ready);
    ASSERT_TRUE(done.isReady());
    InteractionRef held;
    AppTask<int> t;
    analytics.action("A", "home", {}, [&] {
        held = UIInteraction::active();
        t = analytics.task([&, wait, ready, done]() mutable -> AppTask<int> {
            int sum = co_await wait;
            EXPECT_EQ(UIInteraction::current(), held);
            sum += co_await ready;
            sum += co_await done;
            EXPECT_EQ(UIInteraction::current(), held);
            co_return sum;
        });
    });
    wait.open(1);
    EXPECT_EQ(t.result(), 5);
    EXPECT_EQ(UIInteraction::current(), nullptr) << "the resumer's binding comes back";
    EXPECT_EQ(events("ui_action_completed").size(), 1u);
}

TEST_F(InteractionTest, InteroperatesWithQCoroTasksAndFreesItsFrames) {
    Gate<int> gate;
    auto sentinel = std::make_shared<int>(0);
    InteractionRef held;
    AppTask<int> t;
    analytics.action("A", "home", {}, [&] {
        held = UIInteraction::active();
        // A QCoro task awaited from a counted task, and the counted task awaited from QCoro.
        auto inner = [](Gate<int> g) -> QCoro::Task<int> { co_return co_await g; };
        t = analytics.task([&, gate, inner, sentinel]() mutable -> AppTask<int> {
            const int v = co_await inner(gate);
            EXPECT_EQ(UIInteraction::active(), held);
            if (v < 0) {
                throw std::runtime_error("negative");
            }
            co_return v * 2;
        });
    });
    std::optional<int> seen;
    auto outer = [](AppTask<int> task, std::optional<int>& out) -> QCoro::Task<void> {
        out = co_await task;
    }(t, seen);
    EXPECT_GT(sentinel.use_count(), 1) << "the suspended task holds its captures";
    gate.open(4);
    EXPECT_EQ(seen, 8);
    EXPECT_EQ(UIInteraction::current(), nullptr);
    EXPECT_EQ(sentinel.use_count(), 1) << "an ended task frees its frame";
    EXPECT_EQ(events("ui_action_completed").size(), 1u);

    // An error travels through both kinds of task.
    Gate<int> failing;
    AppTask<int> f = [](Gate<int> g) -> AppTask<int> {
        co_return co_await [](Gate<int> h) -> QCoro::Task<int> { co_return co_await h; }(g);
    }(failing);
    failing.fail(RemoteRuntimeError());
    EXPECT_EQ(failureText<RemoteRuntimeError>([&] { f.result(); }),
              "The local runtime request failed.");
}

TEST(AppTaskAwaiting, ANamedAwaiterIsAwaitedItself) {
    // An awaiter that keeps its waiter in itself: the task must suspend on this very object.
    struct Manual {
        std::coroutine_handle<> waiter;
        int value = 0;
        bool await_ready() const { return false; }
        void await_suspend(std::coroutine_handle<> h) { waiter = h; }
        int await_resume() const { return value; }
    };
    Manual manual;
    auto t = [](Manual& m) -> AppTask<int> { co_return co_await m; }(manual);
    ASSERT_TRUE(manual.waiter);
    manual.value = 3;
    manual.waiter.resume();
    ASSERT_TRUE(t.isReady());
    EXPECT_EQ(t.result(), 3);
}

TEST_F(InteractionTest, TracesCallsAndPassesOutcomesThrough) {
    // No interaction: a failure is still reported and noted.
    {
        Gate<int> g;
        auto t = call("chats.list", g);
        g.fail(RemoteRuntimeError());
        EXPECT_EQ(failureText<RemoteRuntimeError>([&] { t.result(); }),
                  "The local runtime request failed.");
        EXPECT_TRUE(events("ui_action_response").empty());
        const auto failed = events("runtime_call_failed");
        ASSERT_EQ(failed.size(), 1u);
        EXPECT_EQ(failed[0].properties.at("errorType"), "RemoteRuntimeError");
        EXPECT_EQ(analytics.recentFailures(),
                  "chats.list, 0 s ago: RemoteRuntimeError: The local runtime request failed.");
    }
    // Failing then succeeding in one interaction; the first failure decides.
    {
        Gate<int> one, two;
        AppTask<int> first, second;
        analytics.action("c", "home", {}, [&] {
            first = call("versions.status", one);
            second = call("versions.status", two);
        });
        clock.advance(0.25);
        one.fail(TimedOut());
        two.open(5);
        EXPECT_EQ(second.result(), 5);
        const auto responses = events("ui_action_response");
        ASSERT_EQ(responses.size(), 2u);
        EXPECT_EQ(responses[0].properties.at("status"), "failed");
        EXPECT_EQ(responses[0].properties.at("requestDurationMs"), 250.0);
        EXPECT_EQ(responses[1].properties.at("status"), "succeeded");
        EXPECT_EQ(events("runtime_call_failed").back().properties.at("errorType"),
                  "requestTimedOut");
        // The calls were not counted: the interaction completed right after its handler.
        EXPECT_EQ(events("ui_action_completed").back().properties.at("status"), "completed");
    }
}

TEST_F(InteractionTest, CancellationAndUntracedMethods) {
    Gate<int> cancelled, data, research;
    AppTask<int> a, b, c;
    InteractionRef held;
    Gate<int> hold;
    analytics.action("c", "home", {}, [&] {
        held = UIInteraction::active();
        analytics.task([hold]() mutable -> AppTask<int> { co_return co_await hold; });
        a = call("chats.list", cancelled);
        b = call("dataApi.call", data);
        c = call("research", research);
    });
    cancelled.fail(TaskCancelled());
    EXPECT_EQ(held->status, "cancelled");
    EXPECT_TRUE(events("runtime_call_failed").empty()) << "cancellation is not a failure";
    EXPECT_EQ(events("ui_action_response").back().properties.at("status"), "cancelled");

    held->status = "completed";
    data.fail(std::runtime_error("backend"));
    EXPECT_EQ(failureText<std::runtime_error>([&] { b.result(); }), "backend");
    research.fail(TimedOut());
    EXPECT_EQ(held->status, "completed");
    EXPECT_EQ(events("ui_action_response").size(), 1u);
    ASSERT_EQ(events("runtime_call_failed").size(), 1u);
    EXPECT_EQ(events("runtime_call_failed")[0].properties.at("method"), "research");
    hold.open(0);
    EXPECT_EQ(events("ui_action_completed").size(), 1u);
}
