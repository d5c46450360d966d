#pragma once
// The unbounded stream of events pushed by the runtime host, read by one consumer.

#include "RuntimeEvent.h"

#include <QObject>
#include <QPointer>
#include <coroutine>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>

namespace torvane::runtime {

// Events come out in the order of their lines; none is dropped. Lives on the GUI thread.
class RuntimeEventStream {
public:
    // The waiting consumer is resumed through the event loop of `context`'s thread.
    explicit RuntimeEventStream(QObject* context)
        : context_(context) {}

    // The next event, waiting for one when none is buffered. The consumer's frame may be
    // destroyed while it waits, also once an event has woken it but before it has run: it is then
    // never resumed, and the event waits for the next consumer.
    auto next() {
        struct Awaiter {
            RuntimeEventStream& stream;
            // Held by the waiting frame for as long as it waits, and destroyed with it.
            std::shared_ptr<const bool> waiting;
            bool await_ready() const noexcept { return !stream.buffered_.empty(); }
            void await_suspend(std::coroutine_handle<> h) {
                waiting = std::make_shared<const bool>(true);
                stream.waiter_ = {h, waiting};
            }
            RuntimeEvent await_resume() {
                RuntimeEvent e = std::move(stream.buffered_.front());
                stream.buffered_.pop_front();
                ++stream.consumed_;
                return e;
            }
        };
        return Awaiter{*this, nullptr};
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
    // The waiting consumer, and what tells whether its frame still waits.
    struct Waiter {
        std::coroutine_handle<> handle;
        std::weak_ptr<const bool> waiting;
    };

    QPointer<QObject> context_;
    std::deque<RuntimeEvent> buffered_;
    std::uint64_t consumed_ = 0;
    Waiter waiter_;
};

} // namespace torvane::runtime
