// A hop off the GUI thread awaited by name: its work runs once, on the queue's thread, and comes
// back with its value or its failure; the compiler's copy of the awaiter copies none of what the
// work holds (a pass's hops carry every piece of a window's text).

#include "RuntimeTestSupport.h"
#include "Torvane/runtime/MainThreadHandoff.h"
#include "Torvane/runtime/SerialQueue.h"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <thread>

using namespace torvane::runtime;
using namespace torvane::runtime::testing;

namespace {

// Counts the copies made of it.
struct Counted {
    explicit Counted(std::shared_ptr<std::atomic<int>> c)
        : copies(std::move(c)) {}
    Counted(const Counted& other)
        : copies(other.copies) {
        ++*copies;
    }
    Counted(Counted&&) = default;
    Counted& operator=(const Counted&) = delete;
    Counted& operator=(Counted&&) = delete;
    std::shared_ptr<std::atomic<int>> copies;
};

struct Hop {
    SerialQueue queue{"test.hop"};
    QObject home;
    std::shared_ptr<MainThreadHandoff> handoff = std::make_shared<MainThreadHandoff>(&home);
    OffThread<int>::Submit submit() {
        return [this](std::function<void()> job) { queue.submit(std::move(job)); };
    }
};

TEST(OffThread, AHopAwaitedByNameRunsOnceOnTheQueueAndCopiesNothingItsWorkHolds) {
    app();
    const auto gui = std::this_thread::get_id();
    struct Case {
        const char* name;
        bool fails;
    };
    for (const auto& c : {Case{"a value", false}, Case{"a failure", true}}) {
        SCOPED_TRACE(c.name);
        Hop hop;
        auto copies = std::make_shared<std::atomic<int>>(0);
        std::atomic<int> runs = 0;
        std::thread::id ranOn;
        auto task = [&]() -> QCoro::Task<int> {
            OffThread<int> work(hop.submit(), hop.handoff,
                                [held = Counted(copies), &runs, &ranOn, fails = c.fails] {
                                    ++runs;
                                    ranOn = std::this_thread::get_id();
                                    if (fails) {
                                        throw std::runtime_error("the work failed");
                                    }
                                    return 7;
                                });
            co_return co_await work;
        };
        const auto outcome = await(task());
        EXPECT_EQ(runs.load(), 1);
        EXPECT_NE(ranOn, gui);
        EXPECT_EQ(copies->load(), 0) << "the work was copied on its way to the queue";
        if (c.fails) {
            EXPECT_EQ(outcome.errorText(), "the work failed");
        } else {
            ASSERT_TRUE(outcome.value);
            EXPECT_EQ(*outcome.value, 7);
        }
    }
}

} // namespace
