#pragma once
// The unbounded stream of events pushed by the runtime host, read by one consumer.

#include "RuntimeEvent.h"

#include <QObject>
#include <QPointer>
#include <coroutine>
#include <cstdint>
#include <deque>
#include <optional>

namespace torvane::runtime {

// Events come out in the order of their lines; none is dropped. Lives on the GUI thread.
class RuntimeEventStream {
public:
    // The waiting consumer is resumed through the event loop of `context`'s thread.
    explicit RuntimeEventStream(QObject* context)
        : context_(context) {}

    // The next event, waiting for one when none is buffered.
    auto next() {
        struct Awaiter {
            RuntimeEventStream& stream;
            bool await_ready() const noexcept { return !stream.buffered_.empty(); }
            void await_suspend(std::coroutine_handle<> h) { stream.waiter_ = h; }
            RuntimeEvent await_resume() {
                RuntimeEvent e = std::move(stream.buffered_.front());
                stream.buffered_.pop_front();
                ++stream.consumed_;
                return e;
            }
        };
        return Awaiter{*this};
    }
    // The next buffered event without waiting.
    std::optional<RuntimeEvent> tryNext();
    std::size_t buffered() const { return buffered_.size(); }
    // Events handed out so far, and events yielded so far: while a consumer handles the event
    // it just took, that event is number consumed() (from 1), and every event up to number
    // yielded() had been written by the host before now.
    std::uint64_t consumed() const { return consumed_; }
    std::uint64_t yielded() const { return consumed_ + buffered_.size(); }

    // The feeding end.
    void yield(RuntimeEvent event);

private:
    QPointer<QObject> context_;
    std::deque<RuntimeEvent> buffered_;
    std::uint64_t consumed_ = 0;
    std::coroutine_handle<> waiter_;
};

} // namespace torvane::runtime
