#include "platform/windows/FrontWindows.h"

#include <vector>

namespace torvane::platform::windows {

int FrontWindows::watch(Changed changed) const {
    bool first;
    int id;
    {
        std::lock_guard lock(watchers_->mutex);
        first = watchers_->next == 1;
        id = watchers_->next++;
        watchers_->changed.emplace(id, std::move(changed));
    }
    if (first) {
        listen();
    }
    return id;
}

void FrontWindows::unwatch(int id) const {
    std::lock_guard lock(watchers_->mutex);
    watchers_->changed.erase(id);
}

std::size_t FrontWindows::watcherCount() const {
    std::lock_guard lock(watchers_->mutex);
    return watchers_->changed.size();
}

void FrontWindows::Watchers::tell() {
    std::vector<Changed> copy;
    {
        std::lock_guard lock(mutex);
        for (const auto& [id, c] : changed) {
            copy.push_back(c);
        }
    }
    for (const auto& c : copy) {
        c();
    }
}

void SimulatedFrontWindows::set(std::optional<ax::ProcessID> pid,
                                std::optional<FrontWindow> window) {
    {
        std::lock_guard lock(mutex_);
        pid_ = pid;
        window_ = std::move(window);
    }
    watchers_->tell();
}

int SimulatedFrontWindows::reads() const {
    std::lock_guard lock(mutex_);
    return reads_;
}

std::optional<ax::ProcessID> SimulatedFrontWindows::frontmostPID() const {
    std::lock_guard lock(mutex_);
    return window_ ? pid_ : std::nullopt;
}

std::optional<FrontWindow> SimulatedFrontWindows::frontWindow(ax::ProcessID pid) const {
    std::lock_guard lock(mutex_);
    ++reads_;
    return window_ && pid_ == pid ? window_ : std::nullopt;
}

} // namespace torvane::platform::windows
