#pragma once
// Waiting in a benchmark for a task or a condition on the running event loop. QCoro::waitFor
// leaves its nested loop only when the task succeeds: a call that fails (a link that ended, a
// host that refused) would hold the benchmark for good. These end either way, and give up after
// a generous limit: a benchmark catches the failure and skips with its reason.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>

namespace torvane::bench {

inline constexpr std::chrono::milliseconds waitLimit = std::chrono::seconds(60);

// Runs the event loop until `done` holds; throws std::runtime_error naming `what` when the limit
// passes first.
inline void runUntil(const std::function<bool()>& done, const char* what,
                     std::chrono::milliseconds limit = waitLimit) {
    // Wakes the loop now and then, so the limit is seen while nothing else happens. One timer for
    // the whole run: starting one per wait would add its cost to every call measured.
    static QTimer* tick = [] {
        auto* timer = new QTimer(QCoreApplication::instance());
        timer->start(100);
        return timer;
    }();
    (void)tick;
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limit.count()) {
            throw std::runtime_error(std::string(what) + " did not happen within " +
                                     std::to_string(limit.count() / 1000) + " s");
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
    }
}

// Runs the event loop until the task ends; its value, or its failure thrown here.
template <class T>
T finish(QCoro::Task<T> task, std::chrono::milliseconds limit = waitLimit) {
    struct Outcome {
        std::optional<std::conditional_t<std::is_void_v<T>, std::monostate, T>> value;
        std::exception_ptr error;
        bool done = false;
    };
    // Shared with the watching coroutine: a task given up on may still end after this returns.
    auto outcome = std::make_shared<Outcome>();
    [](QCoro::Task<T> awaited, std::shared_ptr<Outcome> out) -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await awaited;
                out->value.emplace();
            } else {
                out->value.emplace(co_await awaited);
            }
        } catch (...) {
            out->error = std::current_exception();
        }
        out->done = true;
    }(std::move(task), outcome);
    runUntil([&] { return outcome->done; }, "the awaited task's end", limit);
    if (outcome->error) {
        std::rethrow_exception(outcome->error);
    }
    if constexpr (!std::is_void_v<T>) {
        return std::move(*outcome->value);
    }
}

} // namespace torvane::bench
