#include "platform/input/TouchContactSource.h"

namespace torvane::platform::input {

void SimulatedTouchContactSource::setAvailable(bool available) {
    std::lock_guard lock(mutex_);
    available_ = available;
}

bool SimulatedTouchContactSource::frame(std::uint64_t device, int fingers) {
    std::shared_ptr<Sink> sink;
    {
        std::lock_guard lock(mutex_);
        sink = sink_;
    }
    if (!sink) {
        return false;
    }
    (*sink)(TouchFrame{device, fingers});
    return true;
}

int SimulatedTouchContactSource::starts() const {
    std::lock_guard lock(mutex_);
    return starts_;
}

bool SimulatedTouchContactSource::start(Sink sink) {
    std::lock_guard lock(mutex_);
    ++starts_;
    if (!available_) {
        return false;
    }
    sink_ = std::make_shared<Sink>(std::move(sink));
    return true;
}

} // namespace torvane::platform::input
