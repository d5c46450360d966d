#pragma once
// Gets the result of an asynchronous operation to a caller that needs it, within a time-out.
// A worker thread (the snapshot builder's) blocks until the result arrives; a thread that runs
// an event loop (the GUI thread) awaits it as a coroutine instead, so its loop keeps turning
// without ever being nested inside a call.

#include "KinestoKit/support/ComputerUseError.h"
#include "platform/clock/Clock.h"

#include <QCoroTask>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <coroutine>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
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

// How a wait passes time, so that tests drive it by hand.
struct WaitContext {
    torvane::platform::Clock* clock = &torvane::platform::SystemClock::shared();
    // Lets up to `seconds` pass while a blocked thread waits for `signal`; null means a real
    // wait on the signal.
    std::function<void(Signal& signal, double seconds)> slice;
    // Starts a one-shot timer for an awaited wait: `fire` runs on the thread of `receiver`
    // once `seconds` have passed, unless `receiver` is gone by then. Null means a Qt timer.
    std::function<void(double seconds, QObject* receiver, std::function<void()> fire)> timer;
};

// Blocks the calling thread until signalled or until the time-out (none waits without end)
// has passed on the context's clock; true when signalled. It turns no event loop: a thread
// that must stay responsive awaits instead (BlockingAsyncBridge::awaited).
bool waitForSignal(Signal& signal, std::optional<double> timeout, const WaitContext& context = {});

namespace BlockingAsyncBridge {

// An operation's outcome: its value, or an error text.
template <class T>
using Outcome = std::variant<T, std::string>;
// Starts the work; the work calls the completion once, on any thread.
template <class T>
using Operation = std::function<void(std::function<void(Outcome<T>)>)>;

std::string timeoutMessage(double timeout);
inline constexpr const char* noResultMessage =
    "Screen capture screenshot task finished without producing a result.";

namespace detail {

// Where an outcome, or the time-out, meets the coroutine that awaits it. Only the awaiting
// thread touches it: outcomes from other threads reach it through a queued call.
template <class T>
struct Rendezvous {
    std::optional<Outcome<T>> outcome;
    bool timedOut = false;
    std::coroutine_handle<> waiter;

    bool settled() const { return outcome || timedOut; }
    // The first outcome or time-out settles the wait; whatever comes later is dropped.
    void settle(std::optional<Outcome<T>> arrived) {
        if (settled()) {
            return;
        }
        if (arrived) {
            outcome = std::move(arrived);
        } else {
            timedOut = true;
        }
        if (auto h = std::exchange(waiter, nullptr)) {
            h.resume();
        }
    }
};

// Holds no ownership, so that it stays trivially destructible: GCC 12 destroys a braced
// temporary of a co_await expression twice. The awaiting frame keeps the rendezvous alive.
template <class T>
struct Settled {
    Rendezvous<T>* rendezvous;
    bool await_ready() const noexcept { return rendezvous->settled(); }
    void await_suspend(std::coroutine_handle<> h) noexcept { rendezvous->waiter = h; }
    void await_resume() const noexcept {}
};

template <class T>
T valueOf(Outcome<T>&& outcome) {
    if (auto* error = std::get_if<std::string>(&outcome)) {
        throw ComputerUseError::message(*error);
    }
    return std::get<T>(std::move(outcome));
}

} // namespace detail

// Starts `operation` and blocks the calling thread until it completes. Throws
// ComputerUseError::message on time-out, on an empty result or with the error text. For
// worker threads: on the GUI thread, await `awaited` instead.
template <class T>
T run(std::optional<double> timeout, const Operation<T>& operation,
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
    return detail::valueOf<T>(std::move(*box->result));
}

// The same for a thread that runs an event loop: starts `operation` and awaits its outcome
// or the time-out, whichever comes first, resuming on the awaiting thread; the caller's
// thread is never blocked. Throws what `run` throws; a result that arrives after the time-out
// is dropped.
template <class T>
QCoro::Task<T> awaited(std::optional<double> timeout, Operation<T> operation,
                       WaitContext context = {}) {
    auto rendezvous = std::make_shared<detail::Rendezvous<T>>();
    // Outcomes and the time-out reach this thread through one object that lives in it. It is
    // kept while anyone may still deliver to it and deleted on its own thread afterwards.
    std::shared_ptr<QObject> receiver(new QObject, [](QObject* o) { o->deleteLater(); });
    operation([rendezvous, receiver](Outcome<T> outcome) {
        QMetaObject::invokeMethod(
            receiver.get(),
            [rendezvous, outcome = std::move(outcome)]() mutable {
                rendezvous->settle(std::move(outcome));
            },
            Qt::QueuedConnection);
    });
    if (timeout) {
        auto fire = [rendezvous] { rendezvous->settle(std::nullopt); };
        if (context.timer) {
            context.timer(*timeout, receiver.get(), std::move(fire));
        } else {
            const auto delay = std::chrono::ceil<std::chrono::milliseconds>(
                std::chrono::duration<double>(std::max(*timeout, 0.0)));
            QTimer::singleShot(delay, Qt::PreciseTimer, receiver.get(), std::move(fire));
        }
    }
    co_await detail::Settled<T>{rendezvous.get()};
    if (rendezvous->timedOut) {
        throw ComputerUseError::message(timeoutMessage(timeout.value_or(0)));
    }
    co_return detail::valueOf<T>(std::move(*rendezvous->outcome));
}

} // namespace BlockingAsyncBridge

} // namespace kinesto
