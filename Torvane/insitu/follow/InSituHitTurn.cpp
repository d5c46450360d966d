#include "Torvane/insitu/follow/InSituHitTurn.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>

namespace torvane::insitu {

struct InSituHitTurn::State : std::enable_shared_from_this<InSituHitTurn::State> {
    bool held = false;
    std::uint64_t given = 0;
    std::deque<Awaiter*> waiters;

    // The turn passes to the first waiting pass, which resumes on a later turn of the loop, so
    // the pass that gave it up finishes its own way out (even while unwinding) first.
    void release() {
        if (waiters.empty()) {
            held = false;
            return;
        }
        Awaiter* next = waiters.front();
        waiters.pop_front();
        ++given;
        next->queued_ = false;
        auto handle = next->handle_;
        auto* app = QCoreApplication::instance();
        if (!app) {
            handle.resume();
            return;
        }
        QMetaObject::invokeMethod(
            app, [handle] { handle.resume(); }, Qt::QueuedConnection);
    }
};

InSituHitTurn::InSituHitTurn()
    : state_(std::make_shared<State>()) {}

bool InSituHitTurn::isHeld() const {
    return state_->held;
}

std::size_t InSituHitTurn::waiting() const {
    return state_->waiters.size();
}

std::uint64_t InSituHitTurn::given() const {
    return state_->given;
}

InSituHitTurn::Held& InSituHitTurn::Held::operator=(Held&& other) noexcept {
    if (this != &other) {
        release();
        state_ = std::move(other.state_);
    }
    return *this;
}

void InSituHitTurn::Held::release() {
    if (auto state = std::move(state_)) {
        state->release();
    }
}

InSituHitTurn::Awaiter::~Awaiter() {
    // A pass that goes while still waiting (its frame destroyed) leaves the queue.
    if (queued_) {
        auto& w = state_->waiters;
        w.erase(std::remove(w.begin(), w.end(), this), w.end());
    }
}

bool InSituHitTurn::Awaiter::await_ready() {
    if (!state_->held) {
        state_->held = true;
        ++state_->given;
        return true;
    }
    return false;
}

void InSituHitTurn::Awaiter::await_suspend(std::coroutine_handle<> handle) {
    handle_ = handle;
    queued_ = true;
    state_->waiters.push_back(this);
}

} // namespace torvane::insitu
