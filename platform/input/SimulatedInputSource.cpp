#include "platform/input/InputEventSource.h"

namespace torvane::platform::input {

SimulatedInputSource::~SimulatedInputSource() {
    stop();
}

void SimulatedInputSource::setAvailable(bool available) {
    std::lock_guard lock(mutex_);
    available_ = available;
}

void SimulatedInputSource::setIdleSeconds(std::optional<double> seconds) {
    std::lock_guard lock(mutex_);
    idle_ = seconds;
}

bool SimulatedInputSource::running() const {
    std::lock_guard lock(mutex_);
    return running_;
}

int SimulatedInputSource::starts() const {
    std::lock_guard lock(mutex_);
    return starts_;
}

std::thread::id SimulatedInputSource::listenerThread() const {
    std::lock_guard lock(mutex_);
    return running_ ? thread_.get_id() : std::thread::id();
}

bool SimulatedInputSource::start(Sink sink) {
    std::lock_guard lock(mutex_);
    ++starts_;
    if (!available_ || running_) {
        return false;
    }
    sink_ = std::move(sink);
    stopping_ = false;
    running_ = true;
    thread_ = std::thread([this] { run(); });
    return true;
}

void SimulatedInputSource::stop() {
    {
        std::lock_guard lock(mutex_);
        if (!running_) {
            return;
        }
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
    std::lock_guard lock(mutex_);
    running_ = false;
    queue_.clear();
    handed_ = posted_;
    delivered_.notify_all();
    sink_ = nullptr;
}

bool SimulatedInputSource::post(InputEvent event) {
    std::unique_lock lock(mutex_);
    if (!running_ || stopping_) {
        return false;
    }
    queue_.push_back(std::move(event));
    const auto mine = ++posted_;
    wake_.notify_all();
    delivered_.wait(lock, [&] { return handed_ >= mine; });
    return true;
}

void SimulatedInputSource::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        if (stopping_) {
            return;
        }
        auto event = std::move(queue_.front());
        queue_.pop_front();
        auto sink = sink_;
        lock.unlock();
        sink(std::move(event));
        lock.lock();
        ++handed_;
        delivered_.notify_all();
    }
}

std::optional<double> SimulatedInputSource::secondsSinceLastInput() const {
    std::lock_guard lock(mutex_);
    return idle_;
}

} // namespace torvane::platform::input
