#include "RuntimeEventStream.h"

namespace torvane::runtime {

std::optional<RuntimeEvent> RuntimeEventStream::tryNext() {
    if (buffered_.empty()) {
        return std::nullopt;
    }
    RuntimeEvent e = std::move(buffered_.front());
    buffered_.pop_front();
    ++consumed_;
    return e;
}

void RuntimeEventStream::yield(RuntimeEvent event) {
    buffered_.push_back(std::move(event));
    if (auto waiter = std::exchange(waiter_, {}); waiter.handle && context_) {
        QMetaObject::invokeMethod(
            context_,
            [waiter = std::move(waiter)] {
                // The consumer's owner may have destroyed its frame since this was queued.
                if (!waiter.waiting.expired()) {
                    waiter.handle.resume();
                }
            },
            Qt::QueuedConnection);
    }
}

} // namespace torvane::runtime
