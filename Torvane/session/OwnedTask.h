#pragma once
// A coroutine that starts at once and whose frame belongs to the object holding it. It suits a
// loop that waits on a source for the life of its owner: the owner ends it by destroying the
// handle while it waits, which a task that frees itself on completion cannot offer.

#include <coroutine>
#include <exception>
#include <utility>

namespace torvane::session {

class OwnedTask {
public:
    struct promise_type {
        OwnedTask get_return_object() {
            return OwnedTask(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_never initial_suspend() noexcept { return {}; }
        // Kept after the end, so the holder alone frees the frame.
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        // The loop's body handles its own failures; one that escapes is a programming error.
        void unhandled_exception() noexcept { std::terminate(); }
    };

    OwnedTask(OwnedTask&& other) noexcept
        : handle_(std::exchange(other.handle_, nullptr)) {}
    OwnedTask& operator=(OwnedTask&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }
    OwnedTask(const OwnedTask&) = delete;
    OwnedTask& operator=(const OwnedTask&) = delete;
    // Destroys the frame, also while it waits: whatever it waits on must never resume it again.
    ~OwnedTask() { reset(); }

    bool done() const { return !handle_ || handle_.done(); }

private:
    explicit OwnedTask(std::coroutine_handle<promise_type> handle)
        : handle_(handle) {}
    void reset() {
        if (auto h = std::exchange(handle_, nullptr)) {
            h.destroy();
        }
    }

    std::coroutine_handle<promise_type> handle_;
};

} // namespace torvane::session
