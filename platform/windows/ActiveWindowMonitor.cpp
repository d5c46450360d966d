#include "platform/windows/ActiveWindowMonitor.h"

#include <vector>

namespace torvane::platform::windows {

int ActiveWindowMonitor::addObserver(Observer observer) const {
    bool first;
    int id;
    {
        std::lock_guard lock(observersMutex_);
        first = !listened_;
        listened_ = true;
        id = nextObserver_++;
        observers_.emplace(id, std::move(observer));
    }
    if (first) {
        listen();
    }
    return id;
}

void ActiveWindowMonitor::removeObserver(int id) const {
    std::lock_guard lock(observersMutex_);
    observers_.erase(id);
}

std::size_t ActiveWindowMonitor::observerCount() const {
    std::lock_guard lock(observersMutex_);
    return observers_.size();
}

int ActiveWindowMonitor::addTitleObserver(std::function<void()> observer) const {
    bool first;
    int id;
    {
        std::lock_guard lock(observersMutex_);
        first = !titlesFollowed_;
        titlesFollowed_ = true;
        id = nextObserver_++;
        titleObservers_.emplace(id, std::move(observer));
    }
    if (first) {
        listenForTitles();
    }
    return id;
}

void ActiveWindowMonitor::removeTitleObserver(int id) const {
    std::lock_guard lock(observersMutex_);
    titleObservers_.erase(id);
}

void ActiveWindowMonitor::notifyTitle() const {
    std::vector<std::function<void()>> copy;
    {
        std::lock_guard lock(observersMutex_);
        for (auto& [id, o] : titleObservers_) {
            copy.push_back(o);
        }
    }
    for (auto& o : copy) {
        o();
    }
}

void ActiveWindowMonitor::notify(const ActiveWindow& active) const {
    std::vector<Observer> copy;
    {
        std::lock_guard lock(observersMutex_);
        for (auto& [id, o] : observers_) {
            copy.push_back(o);
        }
    }
    for (auto& o : copy) {
        o(active);
    }
}

void SimulatedActiveWindowMonitor::activate(ActiveWindow active) {
    {
        std::lock_guard lock(mutex_);
        if (active_ == active) {
            return;
        }
        active_ = active;
    }
    notify(active);
}

void SimulatedActiveWindowMonitor::retitle() {
    notifyTitle();
}

void SimulatedActiveWindowMonitor::activateAfterNextRead(ActiveWindow active) {
    std::lock_guard lock(mutex_);
    afterRead_ = active;
}

ActiveWindow SimulatedActiveWindowMonitor::current() const {
    std::optional<ActiveWindow> next;
    ActiveWindow read;
    {
        std::lock_guard lock(mutex_);
        read = active_;
        next.swap(afterRead_);
        if (next) {
            active_ = *next;
        }
    }
    if (next && *next != read) {
        notify(*next);
    }
    return read;
}

} // namespace torvane::platform::windows
