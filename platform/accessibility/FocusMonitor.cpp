#include "platform/accessibility/FocusMonitor.h"

#include <vector>

namespace torvane::platform::ax {

int FocusMonitor::addObserver(Observer observer) {
    std::lock_guard lock(observersMutex_);
    const int id = nextObserver_++;
    observers_.emplace(id, std::move(observer));
    return id;
}

void FocusMonitor::removeObserver(int id) {
    std::lock_guard lock(observersMutex_);
    observers_.erase(id);
}

void FocusMonitor::notify(const std::optional<FocusState>& state) const {
    std::vector<Observer> copy;
    {
        std::lock_guard lock(observersMutex_);
        for (auto& [id, o] : observers_) {
            copy.push_back(o);
        }
    }
    for (auto& o : copy) {
        o(state);
    }
}

void SimulatedFocusMonitor::set(std::optional<FocusState> state) {
    {
        std::lock_guard lock(mutex_);
        state_ = state;
    }
    notify(state);
}

std::optional<FocusState> SimulatedFocusMonitor::current() const {
    std::lock_guard lock(mutex_);
    return state_;
}

} // namespace torvane::platform::ax
