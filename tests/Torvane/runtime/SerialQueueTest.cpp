// A serial queue whose idle state lets a caller run short work in its place: the work must still
// run alone and in the order it was handed over, whether it ran on the queue's thread or not.

#include "Torvane/runtime/SerialQueue.h"

#include <atomic>
#include <chrono>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace torvane::runtime;

namespace {

class Log {
public:
    void add(std::string entry) {
        std::lock_guard lock(mutex_);
        entries_.push_back(std::move(entry));
    }
    std::vector<std::string> entries() {
        std::lock_guard lock(mutex_);
        return entries_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> entries_;
};

// Runs `work` in the queue's place as soon as the queue is idle: the queue's thread lets go of
// work a moment after the work itself has ended.
template <class Work>
bool runHereOnceIdle(SerialQueue& queue, Work&& work) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!queue.runHereIfIdle(work)) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

// How many of this process's threads carry `name`.
int threadsNamed(const std::string& name) {
    int count = 0;
    if (DIR* tasks = ::opendir("/proc/self/task")) {
        while (const dirent* task = ::readdir(tasks)) {
            std::ifstream comm(std::string("/proc/self/task/") + task->d_name + "/comm");
            std::string read;
            if (std::getline(comm, read) && read == name) {
                ++count;
            }
        }
        ::closedir(tasks);
    }
    return count;
}

TEST(SerialQueue, StartsItsThreadWithItsFirstQueuedWorkAndNotBefore) {
    const auto caller = std::this_thread::get_id();
    struct Case {
        const char* what;
        const char* label;
        // Hands the queue its first work, which logs where it ran.
        std::function<void(SerialQueue&, Log&)> first;
    };
    for (const auto& c : std::vector<Case>{
             {"submitted", "test.first.sub",
              [](SerialQueue&q, Log&log) { q.submit([&log] { log.add("queued"); }); }},
             {"waited for", "test.first.wait",
              [](SerialQueue&q, Log&log) { q.submitAndWait([&log] { log.add("queued"); }); }},
             // Work run in the queue's place queues what comes right after it, on the thread.
             {"next after work run in place", "test.first.next",
              [](SerialQueue&q, Log&log) {
                  EXPECT_TRUE(q.runHereIfIdle([&] {
                      log.add("here");
                      q.submitNext([&log] { log.add("queued"); });
                  }));
              }},
         }) {
        SCOPED_TRACE(c.what);
        Log log;
        std::promise<std::thread::id> ranOn;
        {
            SerialQueue queue(c.label);
            EXPECT_TRUE(queue.runHereIfIdle([] {}));
            EXPECT_EQ(threadsNamed(c.label), 0) << "no thread before queued work";
            EXPECT_FALSE(queue.isCurrent());
            c.first(queue, log);
            // Nothing else is handed over until the first work has run.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (log.entries().empty() || log.entries().back() != "queued") {
                ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the work never ran";
                std::this_thread::yield();
            }
            queue.submitAndWait([&] {
                EXPECT_TRUE(queue.isCurrent());
                ranOn.set_value(std::this_thread::get_id());
            });
            EXPECT_EQ(threadsNamed(c.label), 1);
            EXPECT_FALSE(queue.isCurrent());
        }
        EXPECT_NE(ranOn.get_future().get(), caller);
        EXPECT_EQ(log.entries().back(), "queued");
        EXPECT_EQ(threadsNamed(c.label), 0) << "the thread ended with the queue";
    }
    // A queue that never had work ends at once, with no thread to join.
    { SerialQueue unused("test.unused"); }
}

TEST(SerialQueue, RunsWorkInItsPlaceOnlyWhileNothingIsQueuedOrRunning) {
    SerialQueue queue("test.queue");
    Log log;
    const auto caller = std::this_thread::get_id();

    // Idle: the work runs here, at once.
    std::thread::id ranOn;
    EXPECT_TRUE(queue.runHereIfIdle([&] {
        ranOn = std::this_thread::get_id();
        log.add("here-1");
    }));
    EXPECT_EQ(ranOn, caller);

    // Running work on the thread, and work queued behind it, keep the caller out.
    std::promise<void> gate;
    std::promise<void> started;
    queue.submit([&, go = gate.get_future().share()] {
        started.set_value();
        go.wait();
        log.add("queued-1");
    });
    started.get_future().wait();
    EXPECT_FALSE(queue.runHereIfIdle([&] { log.add("refused-while-running"); }));
    queue.submit([&] { log.add("queued-2"); });
    EXPECT_FALSE(queue.runHereIfIdle([&] { log.add("refused-while-queued"); }));
    gate.set_value();
    queue.submitAndWait([] {});

    // Work run here holds the queue: what another thread submits meanwhile waits, and what the
    // work hands on with submitNext goes first.
    EXPECT_TRUE(runHereOnceIdle(queue, [&] {
        log.add("here-2");
        std::thread([&] { queue.submit([&] { log.add("from-another-thread"); }); }).join();
        queue.submitNext([&] { log.add("rest-of-here-2"); });
        log.add("here-2-ends");
    }));
    queue.submitAndWait([] {});

    EXPECT_EQ(log.entries(),
              (std::vector<std::string>{"here-1", "queued-1", "queued-2", "here-2", "here-2-ends",
                                        "rest-of-here-2", "from-another-thread"}));
}

// Several threads hand work over as the link's writers do (in place when idle, queued
// otherwise): no two items ever run at once, and each thread's items run in its order.
TEST(SerialQueue, WorkRunInPlaceAndQueuedWorkNeverOverlapAndKeepEachSendersOrder) {
    constexpr int senders = 4;
    constexpr int itemsEach = 2000;
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    std::atomic<int> ranInPlace{0};
    std::vector<std::vector<int>> seen(senders);
    {
        SerialQueue queue("test.queue");
        auto item = [&](int sender, int n) {
            return [&, sender, n] {
                if (running.fetch_add(1) != 0) {
                    overlapped = true;
                }
                seen[static_cast<std::size_t>(sender)].push_back(n); // serial: no lock needed
                running.fetch_sub(1);
            };
        };
        std::vector<std::thread> threads;
        for (int s = 0; s < senders; ++s) {
            threads.emplace_back([&, s] {
                for (int n = 0; n < itemsEach; ++n) {
                    if (queue.runHereIfIdle(item(s, n))) {
                        ++ranInPlace;
                    } else {
                        queue.submit(item(s, n));
                    }
                }
            });
        }
        for (auto& t : threads) {
            t.join();
        }
    } // the queue runs what is left before it goes
    EXPECT_FALSE(overlapped);
    EXPECT_GT(ranInPlace.load(), 0);
    for (int s = 0; s < senders; ++s) {
        std::vector<int> expected(itemsEach);
        for (int n = 0; n < itemsEach; ++n) {
            expected[static_cast<std::size_t>(n)] = n;
        }
        EXPECT_EQ(seen[static_cast<std::size_t>(s)], expected) << "sender " << s;
    }
}

} // namespace
