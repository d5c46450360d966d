#pragma once
// Hands work from worker threads back to the thread of one object, and the awaitables built on it.

#include <QObject>
#include <QPointer>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace torvane::runtime {

// Posts calls to the thread of a target object. Once closed (the target is going away), posts are
// dropped, so worker threads that outlive the target never touch it.
class MainThreadHandoff {
public:
    explicit MainThreadHandoff(QObject* target)
        : target_(target) {}

    // Queues `fn` on the target's thread; false when closed.
    bool post(std::function<void()> fn);
    void close();

private:
    std::mutex mutex_;
    QObject* target_;
};

// Awaits `work` run by `submit` (on another thread) and resumes on the handoff's thread with its
// value or its failure. A handoff closed meanwhile never resumes the awaiting coroutine.
template <class R>
class OffThread {
public:
    using Submit = std::function<void(std::function<void()>)>;
    using Stored = std::conditional_t<std::is_void_v<R>, std::monostate, R>;

    OffThread(Submit submit, std::shared_ptr<MainThreadHandoff> home, std::function<R()> work)
        : state_(std::make_shared<State>(std::move(submit), std::move(home), std::move(work))) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) {
        auto* state = state_.get();
        state->submit([state, h] {
            try {
                if constexpr (std::is_void_v<R>) {
                    state->work();
                    state->result.emplace();
                } else {
                    state->result.emplace(state->work());
                }
            } catch (...) {
                state->error = std::current_exception();
            }
            // The state lives with the awaiter in the suspended frame until the resume below runs.
            auto home = state->home;
            home->post([h] { h.resume(); });
        });
    }
    R await_resume() {
        if (state_->error) {
            std::rethrow_exception(state_->error);
        }
        if constexpr (!std::is_void_v<R>) {
            return std::move(*state_->result);
        }
    }

private:
    // Shared by the copies of the awaiter: GCC 12 copies an awaiter awaited by name into the
    // coroutine's frame, and a copy of the work would copy everything it holds.
    struct State {
        State(Submit s, std::shared_ptr<MainThreadHandoff> h, std::function<R()> w)
            : submit(std::move(s))
            , home(std::move(h))
            , work(std::move(w)) {}
        Submit submit;
        std::shared_ptr<MainThreadHandoff> home;
        std::function<R()> work;
        std::optional<Stored> result;
        std::exception_ptr error;
    };
    std::shared_ptr<State> state_;
};

// A one-time signal on the GUI thread: coroutines await it until it opens, and await_ready is
// true afterwards. Opening resumes the waiters through the event loop, never inline.
class Latch {
public:
    explicit Latch(QObject* context)
        : context_(context) {}

    bool isOpen() const { return open_; }
    void open();

    auto wait() {
        struct Awaiter {
            Latch& latch;
            bool await_ready() const noexcept { return latch.open_; }
            void await_suspend(std::coroutine_handle<> h) { latch.waiters_.push_back(h); }
            void await_resume() const noexcept {}
        };
        return Awaiter{*this};
    }

private:
    QPointer<QObject> context_;
    bool open_ = false;
    std::vector<std::coroutine_handle<>> waiters_;
};

} // namespace torvane::runtime
