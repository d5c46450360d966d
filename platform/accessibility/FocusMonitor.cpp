#include "platform/accessibility/FocusMonitor.h"

#include <vector>

namespace torvane::platform::ax {

int FocusMonitor::addObserver(Observer observer) const {
    std::lock_guard lock(observersMutex_);
    const int id = nextObserver_++;
    observers_.emplace(id, std::move(observer));
    return id;
}

void FocusMonitor::removeObserver(int id) const {
    std::lock_guard lock(observersMutex_);
    observers_.erase(id);
}

std::size_t FocusMonitor::observerCount() const {
    std::lock_guard lock(observersMutex_);
    return observers_.size();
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

std::vector<Element> FocusMonitor::recentFocusOf(ProcessID) const {
    return {};
}

void SimulatedFocusMonitor::set(std::optional<FocusState> state) {
    {
        std::lock_guard lock(mutex_);
        state_ = state;
        if (state && state->pid) {
            recent_.push_back(*state);
        }
    }
    notify(state);
}

std::vector<Element> SimulatedFocusMonitor::recentFocusOf(ProcessID pid) const {
    std::lock_guard lock(mutex_);
    std::vector<Element> out;
    for (auto it = recent_.rbegin(); it != recent_.rend(); ++it) {
        if (it->pid == pid) {
            out.push_back(it->element);
        }
    }
    return out;
}

std::optional<FocusState> SimulatedFocusMonitor::current() const {
    std::lock_guard lock(mutex_);
    return state_;
}

} // namespace torvane::platform::ax
