#include "SerialQueue.h"

#include <future>
#include <pthread.h>

namespace torvane::runtime {

SerialQueue::SerialQueue(std::string label)
    : label_(std::move(label)) {}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void SerialQueue::startLocked() {
    if (thread_.joinable()) {
        return;
    }
    // Its first step takes the lock the caller holds, so the id is known before any work runs.
    thread_ = std::thread([this] { run(); });
    id_.store(thread_.get_id());
    pthread_setname_np(thread_.native_handle(), label_.substr(0, 15).c_str());
}

void SerialQueue::submit(std::function<void()> work) {
    bool idle = false;
    {
        std::lock_guard lock(mutex_);
        startLocked();
        work_.push_back(std::move(work));
        idle = !busy_;
    }
    // Work under way goes on to this when it ends.
    if (idle) {
        wake_.notify_one();
    }
}

void SerialQueue::submitNext(std::function<void()> next) {
    std::lock_guard lock(mutex_);
    // Work run in the queue's place may be the first: the thread runs what it leaves.
    startLocked();
    work_.push_front(std::move(next));
}

bool SerialQueue::enterIfIdle() {
    std::lock_guard lock(mutex_);
    if (busy_ || !work_.empty()) {
        return false;
    }
    busy_ = true;
    return true;
}

void SerialQueue::leave() {
    bool waiting = false;
    {
        std::lock_guard lock(mutex_);
        busy_ = false;
        waiting = !work_.empty();
    }
    if (waiting) {
        wake_.notify_one();
    }
}

void SerialQueue::submitAndWait(std::function<void()> work) {
    if (isCurrent()) {
        work();
        return;
    }
    std::promise<void> done;
    auto finished = done.get_future();
    submit([&] {
        work();
        done.set_value();
    });
    finished.wait();
}

void SerialQueue::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return (closing_ || !work_.empty()) && !busy_; });
        if (work_.empty()) {
            return; // closing, and everything submitted has run
        }
        auto next = std::move(work_.front());
        work_.pop_front();
        busy_ = true;
        lock.unlock();
        next();
        next = nullptr; // what it captured goes before the next work starts
        lock.lock();
        busy_ = false;
    }
}

} // namespace torvane::runtime
