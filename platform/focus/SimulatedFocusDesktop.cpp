#include "platform/focus/SimulatedFocusDesktop.h"

#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace torvane::platform::focus {

SimulatedFocusDesktop::SimulatedFocusDesktop(ProcessID self)
    : self_(self)
    , wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

SimulatedFocusDesktop::~SimulatedFocusDesktop() {
    if (wake_ >= 0) {
        ::close(wake_);
    }
}

void SimulatedFocusDesktop::addApp(App app) {
    std::lock_guard lock(mutex_);
    apps_[app.pid] = app;
}

void SimulatedFocusDesktop::removeApp(ProcessID pid) {
    std::lock_guard lock(mutex_);
    apps_.erase(pid);
}

void SimulatedFocusDesktop::setFront(std::optional<ProcessID> pid) {
    std::lock_guard lock(mutex_);
    front_ = pid;
}

void SimulatedFocusDesktop::activate(ProcessID pid) {
    setFront(pid);
    enqueue(Activation{});
}

void SimulatedFocusDesktop::setCovered(ProcessID pid, bool covered) {
    std::lock_guard lock(mutex_);
    if (covered) {
        covered_.insert(pid);
    } else {
        covered_.erase(pid);
    }
}

void SimulatedFocusDesktop::setBrowserWindows(std::set<std::uint32_t> windows) {
    std::lock_guard lock(mutex_);
    browserWindows_ = std::move(windows);
}

void SimulatedFocusDesktop::setTapAvailable(bool available) {
    std::lock_guard lock(mutex_);
    tapAvailable_ = available;
}

void SimulatedFocusDesktop::setHardwareClick(std::optional<double> secondsAgo) {
    std::lock_guard lock(mutex_);
    hardwareClick_ = secondsAgo;
}

void SimulatedFocusDesktop::setCommandHeld(bool held) {
    std::lock_guard lock(mutex_);
    commandHeld_ = held;
}

void SimulatedFocusDesktop::setLeftClick(std::optional<double> secondsAgo) {
    std::lock_guard lock(mutex_);
    leftClick_ = secondsAgo;
}

void SimulatedFocusDesktop::setBringBackWorks(bool works) {
    std::lock_guard lock(mutex_);
    bringBackWorks_ = works;
}

void SimulatedFocusDesktop::hear(InputNotice notice) {
    enqueue(notice);
}

void SimulatedFocusDesktop::enqueue(Arrival arrival) {
    {
        std::lock_guard lock(mutex_);
        arrivals_.push_back(std::move(arrival));
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wake_, &one, sizeof one);
}

std::vector<ProcessID> SimulatedFocusDesktop::broughtBack() const {
    std::lock_guard lock(mutex_);
    return broughtBack_;
}

std::vector<ProcessID> SimulatedFocusDesktop::raised() const {
    std::lock_guard lock(mutex_);
    return raised_;
}

int SimulatedFocusDesktop::frontReads() const {
    std::lock_guard lock(mutex_);
    return frontReads_;
}

int SimulatedFocusDesktop::descriptor() const {
    return wake_;
}

void SimulatedFocusDesktop::pump(const Activated& activated, const Heard& heard) {
    std::uint64_t count = 0;
    [[maybe_unused]] auto n = ::read(wake_, &count, sizeof count);
    for (;;) {
        Arrival next;
        {
            std::lock_guard lock(mutex_);
            if (arrivals_.empty()) {
                return;
            }
            next = std::move(arrivals_.front());
            arrivals_.pop_front();
        }
        if (auto* notice = std::get_if<InputNotice>(&next)) {
            if (tap_ && heard) {
                heard(*notice);
            }
        } else if (activated) {
            activated();
        }
    }
}

std::optional<ProcessID> SimulatedFocusDesktop::frontProcess() {
    std::lock_guard lock(mutex_);
    ++frontReads_;
    return front_;
}

std::optional<App> SimulatedFocusDesktop::app(ProcessID pid) {
    std::lock_guard lock(mutex_);
    auto it = apps_.find(pid);
    return it == apps_.end() ? std::nullopt : std::optional(it->second);
}

void SimulatedFocusDesktop::bringBack(ProcessID pid) {
    std::lock_guard lock(mutex_);
    broughtBack_.push_back(pid);
    if (bringBackWorks_) {
        front_ = pid;
    }
}

void SimulatedFocusDesktop::bringBack(ProcessID pid, const ax::Rect& bounds) {
    {
        std::lock_guard lock(mutex_);
        broughtBackBounds_.push_back(bounds);
    }
    bringBack(pid);
}

std::vector<ax::Rect> SimulatedFocusDesktop::broughtBackBounds() const {
    std::lock_guard lock(mutex_);
    return broughtBackBounds_;
}

bool SimulatedFocusDesktop::covered(ProcessID pid) {
    std::lock_guard lock(mutex_);
    return covered_.contains(pid);
}

std::set<std::uint32_t> SimulatedFocusDesktop::browserWindows() {
    std::lock_guard lock(mutex_);
    return browserWindows_;
}

void SimulatedFocusDesktop::raise(ProcessID pid) {
    std::lock_guard lock(mutex_);
    raised_.push_back(pid);
    covered_.erase(pid);
}

ProcessID SimulatedFocusDesktop::currentPID() const {
    return self_;
}

bool SimulatedFocusDesktop::listen() {
    std::lock_guard lock(mutex_);
    tap_ = tap_ || tapAvailable_;
    return tap_;
}

std::optional<double> SimulatedFocusDesktop::secondsSinceHardwareClick() {
    std::lock_guard lock(mutex_);
    return hardwareClick_;
}

bool SimulatedFocusDesktop::commandHeld() {
    std::lock_guard lock(mutex_);
    return commandHeld_;
}

std::optional<double> SimulatedFocusDesktop::secondsSinceLeftClick() {
    std::lock_guard lock(mutex_);
    return leftClick_;
}

} // namespace torvane::platform::focus
