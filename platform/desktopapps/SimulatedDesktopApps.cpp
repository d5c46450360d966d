#include "platform/desktopapps/DesktopApps.h"

#include <algorithm>

namespace torvane::platform::desktopapps {

void SimulatedDesktopApps::setProcesses(std::vector<RunningProcess> processes) {
    std::lock_guard lock(mutex_);
    processes_ = std::move(processes);
}

void SimulatedDesktopApps::setFrontmost(std::optional<ProcessID> pid) {
    std::lock_guard lock(mutex_);
    frontmost_ = pid;
}

void SimulatedDesktopApps::setInstalled(std::vector<xdg::DesktopEntry> entries) {
    std::lock_guard lock(mutex_);
    installed_ = std::move(entries);
}

void SimulatedDesktopApps::setRecent(std::vector<xdg::RecentApplicationUse> uses) {
    std::lock_guard lock(mutex_);
    recent_ = std::move(uses);
}

void SimulatedDesktopApps::setLaunchOutcome(const std::string& entryID, LaunchOutcome outcome) {
    std::lock_guard lock(mutex_);
    outcomes_.emplace_back(entryID, std::move(outcome));
}

std::vector<std::string> SimulatedDesktopApps::launched() const {
    std::lock_guard lock(mutex_);
    return launched_;
}

void SimulatedDesktopApps::setWindows(ProcessID pid, bool shown) {
    std::lock_guard lock(mutex_);
    std::erase(windows_, pid);
    if (shown) {
        windows_.push_back(pid);
    }
}

void SimulatedDesktopApps::setWantsAttention(ProcessID pid, bool wants) {
    std::lock_guard lock(mutex_);
    std::erase(attention_, pid);
    if (wants) {
        attention_.push_back(pid);
    }
}

std::vector<ProcessID> SimulatedDesktopApps::cancelled() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
}

std::vector<RunningProcess> SimulatedDesktopApps::runningProcesses() const {
    std::lock_guard lock(mutex_);
    auto out = processes_;
    for (auto& p : pending_) {
        if (p.checksLeft-- <= 0) {
            out.push_back(p.process);
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const RunningProcess& a, const RunningProcess& b) {
        return a.pid < b.pid;
    });
    return out;
}

std::optional<ProcessID> SimulatedDesktopApps::frontmostPID() const {
    std::lock_guard lock(mutex_);
    return frontmost_;
}

bool SimulatedDesktopApps::isRunning(ProcessID pid) const {
    std::lock_guard lock(mutex_);
    auto same = [pid](const RunningProcess& p) { return p.pid == pid; };
    return std::any_of(processes_.begin(), processes_.end(), same) ||
           std::any_of(pending_.begin(), pending_.end(),
                       [pid](const Pending& p) { return p.process.pid == pid; });
}

std::vector<xdg::DesktopEntry> SimulatedDesktopApps::installedApplications() const {
    std::lock_guard lock(mutex_);
    return installed_;
}

std::vector<xdg::RecentApplicationUse> SimulatedDesktopApps::recentApplicationUses() const {
    std::lock_guard lock(mutex_);
    return recent_;
}

ProcessID SimulatedDesktopApps::launch(const xdg::DesktopEntry& entry) {
    xdg::execArguments(entry); // refuses a command that cannot be read, as the real launch does
    std::lock_guard lock(mutex_);
    launched_.push_back(entry.id);
    auto it = std::find_if(outcomes_.begin(), outcomes_.end(),
                           [&](const auto& o) { return o.first == entry.id; });
    if (it == outcomes_.end()) {
        return 0; // starts nothing that shows
    }
    auto outcome = it->second;
    if (outcome.error) {
        throw LaunchError(*outcome.error);
    }
    if (!outcome.process) {
        return 0;
    }
    pending_.push_back({*outcome.process, outcome.checks});
    if (outcome.showsWindow) {
        windows_.push_back(outcome.process->pid);
    }
    return outcome.process->pid;
}

bool SimulatedDesktopApps::hasWindow(ProcessID pid) const {
    std::lock_guard lock(mutex_);
    return std::find(windows_.begin(), windows_.end(), pid) != windows_.end();
}

bool SimulatedDesktopApps::wantsAttention(ProcessID pid) const {
    std::lock_guard lock(mutex_);
    return std::find(attention_.begin(), attention_.end(), pid) != attention_.end();
}

void SimulatedDesktopApps::cancel(ProcessID pid) const {
    std::lock_guard lock(mutex_);
    cancelled_.push_back(pid);
    std::erase(attention_, pid);
}

} // namespace torvane::platform::desktopapps

namespace torvane::platform::desktopapps {

std::optional<RunningProcess> DesktopApps::process(ProcessID pid) const {
    for (auto& p : runningProcesses()) {
        if (p.pid == pid) {
            return p;
        }
    }
    return std::nullopt;
}

void SimulatedDesktopApps::setBackgroundProcesses(std::vector<RunningProcess> processes) {
    std::lock_guard lock(mutex_);
    background_ = std::move(processes);
}

void SimulatedDesktopApps::setParent(ProcessID pid, ProcessID parent) {
    std::lock_guard lock(mutex_);
    parents_.emplace_back(pid, parent);
}

std::optional<RunningProcess> SimulatedDesktopApps::process(ProcessID pid) const {
    if (auto shown = DesktopApps::process(pid)) {
        return shown;
    }
    std::lock_guard lock(mutex_);
    for (auto& p : background_) {
        if (p.pid == pid) {
            return p;
        }
    }
    return std::nullopt;
}

std::optional<ProcessID> SimulatedDesktopApps::parentOf(ProcessID pid) const {
    std::lock_guard lock(mutex_);
    for (auto it = parents_.rbegin(); it != parents_.rend(); ++it) {
        if (it->first == pid) {
            return it->second;
        }
    }
    return std::nullopt;
}

} // namespace torvane::platform::desktopapps
