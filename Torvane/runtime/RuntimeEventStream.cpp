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
    if (auto h = std::exchange(waiter_, nullptr); h && context_) {
        QMetaObject::invokeMethod(
            context_, [h] { h.resume(); }, Qt::QueuedConnection);
    }
}

} // namespace torvane::runtime
