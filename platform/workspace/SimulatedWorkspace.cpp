#include "platform/workspace/Workspace.h"

#include <algorithm>

namespace torvane::platform::workspace {

void SimulatedWorkspace::setOpens(bool opens) {
    std::lock_guard lock(mutex_);
    opens_ = opens;
}

void SimulatedWorkspace::setInstalled(std::string bundleIdentifier,
                                      std::optional<std::string> path) {
    std::lock_guard lock(mutex_);
    std::erase_if(installed_, [&](auto& e) { return e.first == bundleIdentifier; });
    installed_.emplace_back(std::move(bundleIdentifier), std::move(path));
}

void SimulatedWorkspace::setRunning(std::string bundleIdentifier, bool running) {
    std::lock_guard lock(mutex_);
    std::erase(running_, bundleIdentifier);
    if (running) {
        running_.push_back(std::move(bundleIdentifier));
    }
}

void SimulatedWorkspace::setLaunchError(std::optional<std::string> text) {
    std::lock_guard lock(mutex_);
    launchError_ = std::move(text);
}

std::vector<SimulatedWorkspace::Call> SimulatedWorkspace::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<LaunchRequest> SimulatedWorkspace::launches() const {
    std::lock_guard lock(mutex_);
    return launches_;
}

bool SimulatedWorkspace::record(std::string what, std::string target) {
    std::lock_guard lock(mutex_);
    calls_.push_back({std::move(what), std::move(target)});
    return opens_;
}

QCoro::Task<bool> SimulatedWorkspace::openURL(std::string url) {
    co_return record("openURL", std::move(url));
}

QCoro::Task<bool> SimulatedWorkspace::openFile(std::string path) {
    co_return record("openFile", std::move(path));
}

QCoro::Task<bool> SimulatedWorkspace::reveal(std::string path) {
    co_return record("reveal", std::move(path));
}

QCoro::Task<bool> SimulatedWorkspace::showFolder(std::string path) {
    co_return record("showFolder", std::move(path));
}

std::optional<std::string>
SimulatedWorkspace::applicationPath(std::string_view bundleIdentifier) const {
    std::lock_guard lock(mutex_);
    for (auto& [id, path] : installed_) {
        if (id == bundleIdentifier) {
            return path;
        }
    }
    return std::nullopt;
}

bool SimulatedWorkspace::isRunning(std::string_view bundleIdentifier) const {
    std::lock_guard lock(mutex_);
    return std::find(running_.begin(), running_.end(), bundleIdentifier) != running_.end();
}

QCoro::Task<void> SimulatedWorkspace::launch(LaunchRequest request) {
    std::optional<std::string> error;
    {
        std::lock_guard lock(mutex_);
        launches_.push_back(request);
        error = launchError_;
    }
    if (error) {
        throw WorkspaceError(*error);
    }
    co_return;
}

} // namespace torvane::platform::workspace
