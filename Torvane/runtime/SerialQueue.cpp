#include "SerialQueue.h"

#include <future>
#include <pthread.h>

namespace torvane::runtime {

SerialQueue::SerialQueue(std::string label)
    : label_(std::move(label)) {
    thread_ = std::thread([this] { run(); });
    pthread_setname_np(thread_.native_handle(), label_.substr(0, 15).c_str());
}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void SerialQueue::submit(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        work_.push_back(std::move(work));
    }
    wake_.notify_one();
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
    for (;;) {
        std::function<void()> next;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return closing_ || !work_.empty(); });
            if (work_.empty()) {
                return; // closing, and everything submitted has run
            }
            next = std::move(work_.front());
            work_.pop_front();
        }
        next();
    }
}

} // namespace torvane::runtime
