#pragma once
// Small helpers the session's operations share.

#include "Torvane/core/AppTask.h"

#include <exception>
#include <optional>
#include <type_traits>
#include <variant>

namespace torvane::session {

// The outcome of an awaited operation: its value (an empty one for an operation without a
// result), or the error it failed with.
template <class T>
struct Attempted {
    std::optional<std::conditional_t<std::is_void_v<T>, std::monostate, T>> value;
    std::exception_ptr error;
};

// Awaits `work` (a QCoro task or an AppTask) and hands back its outcome instead of raising it.
template <class Work>
identity::AppTask<Attempted<typename Work::value_type>> attempt(Work work) {
    using T = typename Work::value_type;
    Attempted<T> out;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await work;
            out.value.emplace();
        } else {
            out.value.emplace(co_await work);
        }
    } catch (...) {
        out.error = std::current_exception();
    }
    co_return out;
}

// The error a task raises when a newer operation overtook it.
inline bool isCancellation(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const identity::TaskCancelled&) {
        return true;
    } catch (...) {
        return false;
    }
}

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

} // namespace torvane::session
