#include "ThreadFreeQueue.h"

#include <cstdint>
#include <unistd.h>

namespace torvane::runtime {

void ThreadFreeQueue::give(Item item) noexcept {
    {
        std::lock_guard lock(mutex_);
        if (!stopped_) {
            try {
                queued_.push_back(item);
                const std::uint64_t one = 1;
                // Under the lock: stop() comes before the owner closes the handle.
                [[maybe_unused]] auto n = ::write(wake_, &one, sizeof one);
                return;
            } catch (...) {
                // No room to queue it: freed here, as after the owner's end.
            }
        }
    }
    item.free(item.value);
}

void ThreadFreeQueue::freeQueued() {
    std::vector<Item> taken;
    {
        std::lock_guard lock(mutex_);
        taken.swap(queued_);
        freedByOwner_ += taken.size();
    }
    for (const Item& item : taken) {
        item.free(item.value);
    }
}

void ThreadFreeQueue::stop() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    freeQueued();
}

std::size_t ThreadFreeQueue::freedByOwner() const {
    std::lock_guard lock(mutex_);
    return freedByOwner_;
}

std::size_t ThreadFreeQueue::waiting() const {
    std::lock_guard lock(mutex_);
    return queued_.size();
}

} // namespace torvane::runtime
