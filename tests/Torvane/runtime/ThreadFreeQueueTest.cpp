// What the host reader decodes is freed on its own thread, wherever it was let go: the GUI thread
// would otherwise take those blocks for what it keeps next, and the reader's heap could never
// give their pages back.

#include "Torvane/runtime/ThreadFreeQueue.h"

#include "Torvane/runtime/OutputReader.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

using namespace torvane::runtime;

namespace {

constexpr auto deadline = std::chrono::seconds(10);

// Tells which thread freed it.
struct Tracked {
    std::thread::id* freedOn;
    ~Tracked() { *freedOn = std::this_thread::get_id(); }
};

bool readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

RuntimeEvent actingEvent() {
    auto message = IncomingMessage::decodeLine(
        R"({"kind":"event","event":{"type":"agent.acting","acting":true}})");
    return *message.event;
}

// A value let go while the owner frees waits for the owner and wakes it; once the owner has
// stopped, a value is freed where it is let go.
TEST(ThreadFreeQueue, AValueIsFreedByItsOwnerWhileTheOwnerRunsAndWhereLetGoAfter) {
    struct Case {
        const char* what;
        bool ownerStopped;
    };
    for (const Case& c : {Case{"the owner runs", false}, Case{"the owner has stopped", true}}) {
        SCOPED_TRACE(c.what);
        const int wake = ::eventfd(0, EFD_CLOEXEC);
        ASSERT_GE(wake, 0);
        std::optional<ThreadFreeQueue> queue;
        std::thread::id owner;
        std::thread::id freedOn;
        std::thread ownerThread([&] {
            owner = std::this_thread::get_id();
            queue.emplace(wake);
            if (c.ownerStopped) {
                queue->stop();
            }
        });
        ownerThread.join();
        queue->free(new Tracked{&freedOn});
        if (c.ownerStopped) {
            EXPECT_EQ(freedOn, std::this_thread::get_id());
            EXPECT_FALSE(readable(wake));
        } else {
            EXPECT_EQ(freedOn, std::thread::id());
            EXPECT_EQ(queue->waiting(), 1u);
            EXPECT_TRUE(readable(wake));
            std::thread([&] { queue->freeQueued(); }).join();
            EXPECT_NE(freedOn, std::thread::id());
            EXPECT_NE(freedOn, std::this_thread::get_id());
            EXPECT_EQ(queue->waiting(), 0u);
            EXPECT_EQ(queue->freedByOwner(), 1u);
        }
        queue.reset();
        ::close(wake);
    }
}

// An event's payload goes to the queue only when its last copy has gone, and stays readable
// through the copies left until then; an event it was moved from holds none.
TEST(ThreadFreeQueue, AnEventsPayloadGoesToTheQueueWithItsLastCopy) {
    const int wake = ::eventfd(0, EFD_CLOEXEC);
    ASSERT_GE(wake, 0);
    auto queue = std::make_shared<ThreadFreeQueue>(wake);
    {
        std::optional<RuntimeEvent> event(actingEvent());
        event->freeThrough(queue);
        std::optional<RuntimeEvent> copy(*event);
        const RuntimeEvent last(*copy);
        event.reset();
        copy.reset();
        EXPECT_EQ(queue->waiting(), 0u);
        ASSERT_NE(last.get<RuntimeEvent::AgentActing>(), nullptr);
        EXPECT_TRUE(last.get<RuntimeEvent::AgentActing>()->acting);
    }
    EXPECT_EQ(queue->waiting(), 1u);
    queue->freeQueued();
    EXPECT_EQ(queue->waiting(), 0u);
    // An event moved on keeps no share: a wait for the next event may keep the value it moved
    // from until the waiting coroutine ends, which would keep the last payload for good.
    {
        std::optional<RuntimeEvent> from(actingEvent());
        from->freeThrough(queue);
        std::optional<RuntimeEvent> to(std::move(*from));
        ASSERT_NE(to->get<RuntimeEvent::AgentActing>(), nullptr);
        to.reset();
        EXPECT_EQ(queue->waiting(), 1u) << "the event moved from still holds the payload";
    }
    queue->freeQueued();
    ::close(wake);
}

// The reader: an event let go on another thread wakes it to free the payload, and it reads on;
// once the output has ended, what is let go is freed at once.
TEST(ThreadFreeQueue, TheReaderFreesWhatIsLetGoAndReadsOn) {
    int pipeFds[2];
    ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<IncomingMessage> received;
    bool ended = false;
    auto reader = OutputReader::make(
        [&](IncomingMessage&& m) {
            std::lock_guard lock(mutex);
            received.push_back(std::move(m));
            changed.notify_all();
            return true;
        },
        [&](const std::exception_ptr&) {
            std::lock_guard lock(mutex);
            ended = true;
            changed.notify_all();
        });
    reader->start(pipeFds[0]);
    const auto take = [&]() -> std::optional<IncomingMessage> {
        std::unique_lock lock(mutex);
        if (!changed.wait_for(lock, deadline, [&] { return !received.empty(); })) {
            return std::nullopt;
        }
        auto m = std::move(received.front());
        received.pop_front();
        return m;
    };
    const auto write = [&](const std::string& line) {
        ASSERT_EQ(::write(pipeFds[1], line.data(), line.size()), ssize_t(line.size()));
    };
    const std::string line = R"({"kind":"event","event":{"type":"agent.acting","acting":true}})"
                             "\n";
    const auto freeing = reader->freeing();

    write(line);
    auto first = take();
    ASSERT_TRUE(first && first->event);
    first.reset();
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (freeing->freedByOwner() < 1 && std::chrono::steady_clock::now() < until) {
        std::this_thread::yield();
    }
    EXPECT_EQ(freeing->freedByOwner(), 1u) << "the reader did not free what was let go";
    EXPECT_EQ(freeing->waiting(), 0u);

    write(line);
    auto second = take();
    ASSERT_TRUE(second && second->event) << "the reader stopped reading after freeing";
    ::close(pipeFds[1]);
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, deadline, [&] { return ended; }));
    }
    second.reset();
    EXPECT_EQ(freeing->waiting(), 0u);
    EXPECT_EQ(freeing->freedByOwner(), 1u);
}

} // namespace
