#pragma once
// One runtime call made for a model, ending in its value or the user-facing text of its failure,
// never in an exception. With analytics, it is traced under the method's name as well.

#include "Torvane/core/AppTask.h"
#include "Torvane/identity/NativeAnalytics.h"
#include "Torvane/runtime/RuntimeErrors.h"

#include <exception>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace torvane::runtime {

template <class R>
struct CallOutcome {
    std::optional<R> value; // set on success
    std::optional<std::string> failure;
};

template <>
struct CallOutcome<void> {
    std::optional<std::string> failure;
};

// `operation` starts the call (a function returning an awaitable of R); whatever it throws, when
// it starts or while it is awaited, becomes the failure's text.
template <class R, class Operation>
identity::AppTask<CallOutcome<R>> modelCall(Operation operation) {
    CallOutcome<R> out;
    try {
        auto call = operation();
        if constexpr (std::is_void_v<R>) {
            co_await call;
        } else {
            out.value.emplace(co_await call);
        }
    } catch (...) {
        out.failure = describe(std::current_exception());
    }
    co_return out;
}

// The same call, traced by analytics under `method`.
template <class R, class Operation>
identity::AppTask<CallOutcome<R>> modelCall(identity::NativeAnalytics& analytics,
                                            std::string method, Operation operation) {
    return modelCall<R>(
        [&analytics, method = std::move(method), operation = std::move(operation)]() mutable {
            return analytics.response(std::move(method), std::move(operation));
        });
}

} // namespace torvane::runtime
