#pragma once
// The turn of hit-test passes: only one pass of hit tests runs at a time (the check before a
// marking pass shows its marks, the check of marks about to show, the in-app cover check). A pass
// awaits `take()` and holds the turn in the `Held` it gets back; the turn is given up when that
// object goes, on every way out of the pass (its return, a throw, the pass ending early because
// it was cancelled), and the next waiting pass gets it, in the order they asked.
//
// GUI thread only. A waiting pass resumes on a later turn of the event loop.

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

namespace torvane::insitu {

class InSituHitTurn {
    struct State;

public:
    // Holds the turn until it goes (or is released).
    class Held {
    public:
        Held() = default;
        explicit Held(std::shared_ptr<State> state)
            : state_(std::move(state)) {}
        Held(Held&& other) noexcept = default;
        Held& operator=(Held&& other) noexcept;
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;
        ~Held() { release(); }
        void release();
        bool holds() const { return state_ != nullptr; }

    private:
        std::shared_ptr<State> state_;
    };

    class Awaiter {
    public:
        explicit Awaiter(std::shared_ptr<State> state)
            : state_(std::move(state)) {}
        // Copied before it waits (a coroutine's await_transform may take it by value); only the
        // awaiter that waits is queued.
        Awaiter(const Awaiter& other)
            : state_(other.state_) {}
        Awaiter& operator=(const Awaiter&) = delete;
        ~Awaiter();
        bool await_ready();
        void await_suspend(std::coroutine_handle<> handle);
        Held await_resume() { return Held(state_); }

    private:
        friend struct State;
        std::shared_ptr<State> state_;
        std::coroutine_handle<> handle_;
        bool queued_ = false;
    };

    InSituHitTurn();
    // Awaiting it gives the turn (at once when no pass holds it).
    Awaiter take() { return Awaiter(state_); }
    bool isHeld() const;
    std::size_t waiting() const;
    // How many passes have had the turn so far: a pass that finds it one more than it was before
    // some work, on getting the turn itself, knows no other pass held it meanwhile.
    std::uint64_t given() const;

private:
    std::shared_ptr<State> state_;
};

} // namespace torvane::insitu
