#include "platform/windows/FrontWindows.h"

namespace torvane::platform::windows {

void SimulatedFrontWindows::set(std::optional<ax::ProcessID> pid,
                                std::optional<FrontWindow> window) {
    std::lock_guard lock(mutex_);
    pid_ = pid;
    window_ = std::move(window);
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
