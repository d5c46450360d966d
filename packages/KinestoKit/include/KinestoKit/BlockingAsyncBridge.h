#pragma once
// Runs an asynchronous operation for a synchronous caller: blocks it until the result
// arrives or a time-out passes, and keeps the main thread's event loop turning meanwhile.

#include "KinestoKit/ComputerUseError.h"
#include "platform/clock/Clock.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

namespace kinesto {

// A one-shot signal.
class Signal {
public:
    void signal();
    // Polls without waiting.
    bool isSignalled() const;
    // Waits up to `seconds` of real time; true when signalled.
    bool waitFor(double seconds);

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    bool signalled_ = false;
};

// How a wait passes time: the clock that decides the deadline and the slice that lets time
// pass (by default a real wait, turning the event loop on the main thread).
struct WaitContext {
    torvane::platform::Clock* clock = &torvane::platform::SystemClock::shared();
    // Lets `seconds` pass while waiting for `signal`; null means the real wait.
    std::function<void(Signal& signal, double seconds, bool onMainThread)> slice;
};

// True when the calling thread is the Qt application's main thread.
bool isMainThread();

// True when signalled before the time-out (none waits without end).
bool waitForSignal(Signal& signal, std::optional<double> timeout, const WaitContext& context = {});

namespace BlockingAsyncBridge {

// An operation's outcome: its value, or an error text.
template <class T>
using Outcome = std::variant<T, std::string>;

std::string timeoutMessage(double timeout);
inline constexpr const char* noResultMessage =
    "ScreenCaptureKit screenshot task finished without producing a result.";

// Starts `operation` (which calls its completion once, on any thread) and waits for it.
// Throws ComputerUseError::message on time-out, on an empty result or with the error text.
template <class T>
T run(std::optional<double> timeout,
      const std::function<void(std::function<void(Outcome<T>)>)>& operation,
      const WaitContext& context = {}) {
    struct Box {
        Signal signal;
        std::mutex mutex;
        std::optional<Outcome<T>> result;
    };
    auto box = std::make_shared<Box>();
    // The box lives as long as the operation holds its completion, also after a time-out;
    // a result that arrives late is dropped with it.
    operation([box](Outcome<T> outcome) {
        {
            std::lock_guard lock(box->mutex);
            if (!box->result) {
                box->result = std::move(outcome);
            }
        }
        box->signal.signal();
    });
    if (!waitForSignal(box->signal, timeout, context)) {
        throw ComputerUseError::message(timeoutMessage(timeout.value_or(0)));
    }
    std::lock_guard lock(box->mutex);
    if (!box->result) {
        throw ComputerUseError::message(noResultMessage);
    }
    if (auto* error = std::get_if<std::string>(&*box->result)) {
        throw ComputerUseError::message(*error);
    }
    return std::get<T>(std::move(*box->result));
}

} // namespace BlockingAsyncBridge

} // namespace kinesto
