#pragma once
// One runtime call made for a model: traced by analytics under the method's name, and ending in
// its value or the user-facing text of its failure, never in an exception.

#include "Torvane/core/AppTask.h"
#include "Torvane/identity/NativeAnalytics.h"
#include "Torvane/runtime/RuntimeErrors.h"

#include <optional>
#include <string>

namespace torvane::capture {

template <class R>
struct CallOutcome {
    std::optional<R> value; // set on success
    std::optional<std::string> failure;
};

// `operation` starts the call (a function returning an awaitable of R).
template <class R, class Operation>
identity::AppTask<CallOutcome<R>> modelCall(identity::NativeAnalytics& analytics,
                                            std::string method, Operation operation) {
    CallOutcome<R> out;
    try {
        auto call = analytics.response(std::move(method), std::move(operation));
        out.value.emplace(co_await call);
    } catch (...) {
        out.failure = runtime::describe(std::current_exception());
    }
    co_return out;
}

} // namespace torvane::capture
