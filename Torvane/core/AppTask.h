#pragma once
// The app's coroutine type for work that belongs to a user action. It starts at once, like
// QCoro::Task, and carries the interaction binding of the code that created it: every time the
// coroutine resumes after an await, the binding it was created under is current again, and when
// it suspends or ends the binding of whoever resumed it comes back. So runtime calls made after
// any number of awaits are traced under the right interaction, with several in flight at once.
//
// It can await QCoro tasks, other AppTasks and any awaitable; QCoro coroutines can await it.
// A task's frame frees itself when it ends; the AppTask handle keeps its result.

#include "Torvane/core/UIInteraction.h"

#include <QCoroTask>
#include <coroutine>
#include <exception>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace torvane::identity {

// The error an awaited operation throws when its task has been cancelled.
class TaskCancelled : public std::runtime_error {
public:
    TaskCancelled()
        : std::runtime_error("The task was cancelled.") {}
    // With the text of what was cancelled, for a caller that shows it.
    explicit TaskCancelled(const std::string& text)
        : std::runtime_error(text) {}
};

// `co_await thisTaskStopToken()` inside an AppTask gives the token that its handle's cancel()
// requests.
struct ThisTaskStopToken {};
inline ThisTaskStopToken thisTaskStopToken() {
    return {};
}

template <class T = void>
class AppTask;

namespace detail {

template <class T>
struct AppTaskState {
    std::variant<std::monostate, std::conditional_t<std::is_void_v<T>, std::monostate, T>,
                 std::exception_ptr>
        outcome;
    bool done = false;
    std::coroutine_handle<> continuation;
    std::stop_source stop;
};

template <class A>
decltype(auto) awaiterOf(A&& a) {
    if constexpr (requires { std::forward<A>(a).operator co_await(); }) {
        return std::forward<A>(a).operator co_await();
    } else if constexpr (requires { operator co_await(std::forward<A>(a)); }) {
        return operator co_await(std::forward<A>(a));
    } else if constexpr (requires {
                             typename QCoro::detail::awaiter_type<std::remove_cvref_t<A>>::type;
                         }) {
        using Awaiter = QCoro::detail::awaiter_type_t<std::remove_cvref_t<A>>;
        return Awaiter{a};
    } else {
        return std::forward<A>(a);
    }
}

template <class Promise, class Inner>
struct BindingAwaiter {
    Inner inner;
    Promise* promise;
    // Whether the binding was handed back; an await that completes at once never leaves the
    // coroutine, and swapping then would lose the resumer's binding.
    bool left = false;

    bool await_ready() { return inner.await_ready(); }
    template <class H>
    auto await_suspend(H h) {
        // Leaving the coroutine: the resumer's binding comes back.
        UIInteraction::exchangeCurrent(std::move(promise->outer));
        left = true;
        try {
            return inner.await_suspend(h);
        } catch (...) {
            // The coroutine goes on at once with the error: it is still the running code.
            rebind();
            throw;
        }
    }
    decltype(auto) await_resume() {
        rebind();
        return inner.await_resume();
    }
    void rebind() {
        if (std::exchange(left, false)) {
            promise->outer = UIInteraction::exchangeCurrent(promise->binding);
        }
    }
};

template <class T>
struct AppPromiseBase {
    std::shared_ptr<AppTaskState<T>> state = std::make_shared<AppTaskState<T>>();
    // The binding this task was created under, and the binding to give back when it leaves.
    InteractionRef binding = UIInteraction::current();
    InteractionRef outer = UIInteraction::current();

    std::suspend_never initial_suspend() noexcept { return {}; }

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        template <class P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
            auto& p = h.promise();
            UIInteraction::exchangeCurrent(std::move(p.outer));
            auto state = p.state;
            state->done = true;
            auto next = std::exchange(state->continuation, nullptr);
            h.destroy();
            return next ? next : std::noop_coroutine();
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }

    void unhandled_exception() { state->outcome.template emplace<2>(std::current_exception()); }

    template <class A>
    auto await_transform(A&& a) {
        // A named awaiter is awaited itself, as a plain co_await would (whoever resumes the
        // coroutine may hold that very object); a temporary one is kept in the awaiter.
        using Raw = decltype(awaiterOf(std::forward<A>(a)));
        using Inner =
            std::conditional_t<std::is_lvalue_reference_v<Raw>, Raw, std::remove_cvref_t<Raw>>;
        return BindingAwaiter<AppPromiseBase, Inner>{awaiterOf(std::forward<A>(a)), this};
    }
    auto await_transform(ThisTaskStopToken) {
        struct Ready {
            std::stop_token token;
            bool await_ready() const noexcept { return true; }
            void await_suspend(std::coroutine_handle<>) const noexcept {}
            std::stop_token await_resume() const noexcept { return token; }
        };
        return Ready{state->stop.get_token()};
    }
};

template <class T>
struct AppPromise : AppPromiseBase<T> {
    AppTask<T> get_return_object();
    template <class U>
    void return_value(U&& v) {
        this->state->outcome.template emplace<1>(std::forward<U>(v));
    }
};

template <>
struct AppPromise<void> : AppPromiseBase<void> {
    AppTask<void> get_return_object();
    void return_void() { state->outcome.template emplace<1>(); }
};

} // namespace detail

template <class T>
class AppTask {
public:
    using promise_type = detail::AppPromise<T>;
    using value_type = T;

    AppTask() = default;
    explicit AppTask(std::shared_ptr<detail::AppTaskState<T>> state)
        : state_(std::move(state)) {}

    bool isReady() const { return state_ && state_->done; }
    // Asks the task to stop; what it does about it is up to the task (see thisTaskStopToken).
    void cancel() {
        if (state_) {
            state_->stop.request_stop();
        }
    }
    bool isCancelled() const { return state_ && state_->stop.stop_requested(); }

    // The result of a task that has ended; rethrows its error.
    decltype(auto) result() const {
        if (auto* e = std::get_if<2>(&state_->outcome)) {
            std::rethrow_exception(*e);
        }
        if constexpr (!std::is_void_v<T>) {
            return std::get<1>(state_->outcome);
        }
    }

    bool await_ready() const noexcept { return !state_ || state_->done; }
    void await_suspend(std::coroutine_handle<> h) { state_->continuation = h; }
    T await_resume() {
        if (auto* e = std::get_if<2>(&state_->outcome)) {
            std::rethrow_exception(*e);
        }
        if constexpr (!std::is_void_v<T>) {
            return std::move(std::get<1>(state_->outcome));
        }
    }

private:
    std::shared_ptr<detail::AppTaskState<T>> state_;
};

namespace detail {
template <class T>
AppTask<T> AppPromise<T>::get_return_object() {
    return AppTask<T>(this->state);
}
inline AppTask<void> AppPromise<void>::get_return_object() {
    return AppTask<void>(state);
}
} // namespace detail

} // namespace torvane::identity
