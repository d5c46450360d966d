#include "platform/input/SimulatedInputDesktop.h"

#include <algorithm>

namespace torvane::platform::input {

using Lock = std::lock_guard<std::recursive_mutex>;

void SimulatedInputDesktop::setCanPost(Route::Kind route, bool can) {
    Lock lock(mutex_);
    if (can) {
        cannotPost_.erase(route);
    } else {
        cannotPost_.insert(route);
    }
}

void SimulatedInputDesktop::failPosts(std::size_t first, std::size_t count, PostError error) {
    Lock lock(mutex_);
    failFirst_ = first;
    failCount_ = count;
    failError_ = std::move(error);
}

void SimulatedInputDesktop::setMissingWindowRouteFacilities(std::vector<std::string> names) {
    Lock lock(mutex_);
    missingWindowRoute_ = std::move(names);
}

void SimulatedInputDesktop::setHeldModifiers(std::uint32_t modifiers) {
    Lock lock(mutex_);
    held_ = modifiers;
}

void SimulatedInputDesktop::setSecondsSinceLeftMouseDown(std::optional<double> seconds) {
    Lock lock(mutex_);
    sinceLeftDown_ = seconds;
}

void SimulatedInputDesktop::addWindow(std::uint32_t id, Window window) {
    Lock lock(mutex_);
    windows_[id] = window;
    std::erase(zOrder_, id);
    zOrder_.insert(zOrder_.begin(), id);
}

void SimulatedInputDesktop::removeWindow(std::uint32_t id) {
    Lock lock(mutex_);
    windows_.erase(id);
    std::erase(zOrder_, id);
    if (active_ == id) {
        setActive(std::nullopt);
    }
}

void SimulatedInputDesktop::userActivates(std::optional<std::uint32_t> window) {
    setActive(window);
}

void SimulatedInputDesktop::setActive(std::optional<std::uint32_t> window) {
    std::vector<std::function<void(std::optional<ProcessID>)>> watchers;
    std::optional<ProcessID> pid;
    {
        Lock lock(mutex_);
        active_ = window;
        if (window) {
            activations_.push_back(*window);
            std::erase(zOrder_, *window);
            zOrder_.push_back(*window);
            if (auto it = windows_.find(*window); it != windows_.end()) {
                pid = it->second.pid;
                it->second.minimized = false;
            }
        }
        for (auto& [token, w] : watchers_) {
            watchers.push_back(w);
        }
    }
    for (auto& w : watchers) {
        w(pid);
    }
}

void SimulatedInputDesktop::setMovesLand(bool land) {
    Lock lock(mutex_);
    movesLand_ = land;
}

void SimulatedInputDesktop::setStuck(std::uint32_t window, bool stuck) {
    Lock lock(mutex_);
    if (stuck) {
        stuck_.insert(window);
    } else {
        stuck_.erase(window);
    }
}

void SimulatedInputDesktop::failMoves(std::optional<PostError> error) {
    Lock lock(mutex_);
    moveError_ = std::move(error);
}

void SimulatedInputDesktop::failUnminimize(std::optional<PostError> error) {
    Lock lock(mutex_);
    unminimizeError_ = std::move(error);
}

void SimulatedInputDesktop::setAgentRegion(std::optional<Rect> region) {
    Lock lock(mutex_);
    agentRegion_ = region;
}

void SimulatedInputDesktop::setMissingOcclusionFacilities(std::vector<std::string> names) {
    Lock lock(mutex_);
    missingOcclusion_ = std::move(names);
}

void SimulatedInputDesktop::failOcclusion(std::uint32_t window, std::optional<std::string> reason) {
    Lock lock(mutex_);
    if (reason) {
        occlusionFailures_[window] = *reason;
    } else {
        occlusionFailures_.erase(window);
    }
}

std::vector<SimulatedInputDesktop::Posted> SimulatedInputDesktop::posted() const {
    Lock lock(mutex_);
    return posted_;
}

void SimulatedInputDesktop::clearPosted() {
    Lock lock(mutex_);
    posted_.clear();
}

int SimulatedInputDesktop::keyboardRestores() const {
    Lock lock(mutex_);
    return restores_;
}

std::optional<SimulatedInputDesktop::Window> SimulatedInputDesktop::window(std::uint32_t id) const {
    Lock lock(mutex_);
    auto it = windows_.find(id);
    return it == windows_.end() ? std::nullopt : std::optional(it->second);
}

std::vector<std::uint32_t> SimulatedInputDesktop::activations() const {
    Lock lock(mutex_);
    return activations_;
}

std::map<std::uint32_t, bool> SimulatedInputDesktop::occlusionSettings() const {
    Lock lock(mutex_);
    return occlusion_;
}

std::size_t SimulatedInputDesktop::watcherCount() const {
    Lock lock(mutex_);
    return watchers_.size();
}

bool SimulatedInputDesktop::canPost(Route::Kind route) const {
    Lock lock(mutex_);
    return !cannotPost_.count(route);
}

PostResult SimulatedInputDesktop::record(const Route& route, Event event) {
    Lock lock(mutex_);
    auto index = postCount_++;
    if (index >= failFirst_ && index - failFirst_ < failCount_) {
        return failError_;
    }
    posted_.push_back({route, std::move(event)});
    return std::nullopt;
}

PostResult SimulatedInputDesktop::postMouse(const Route& route, const MouseEvent& event) {
    return record(route, event);
}

PostResult SimulatedInputDesktop::postScroll(const Route& route, const ScrollEvent& event) {
    return record(route, event);
}

PostResult SimulatedInputDesktop::postKey(const Route& route, const KeyEvent& event) {
    return record(route, event);
}

PostResult SimulatedInputDesktop::postText(const Route& route, std::u16string_view text) {
    return record(route, Text{std::u16string(text)});
}

void SimulatedInputDesktop::restoreKeyboard() {
    Lock lock(mutex_);
    ++restores_;
}

PostResult SimulatedInputDesktop::setSyntheticFocus(std::uint32_t window, ProcessID pid,
                                                    bool focused) {
    return record(Route::toWindow(window, pid), Focus{window, focused});
}

std::vector<std::string> SimulatedInputDesktop::missingWindowRouteFacilities() const {
    Lock lock(mutex_);
    return missingWindowRoute_;
}

std::uint32_t SimulatedInputDesktop::heldModifiers() const {
    Lock lock(mutex_);
    return held_;
}

std::optional<double> SimulatedInputDesktop::secondsSinceLeftMouseDown() const {
    Lock lock(mutex_);
    return sinceLeftDown_;
}

std::optional<std::uint32_t> SimulatedInputDesktop::activeWindow() const {
    Lock lock(mutex_);
    return active_;
}

std::optional<ProcessID> SimulatedInputDesktop::windowOwner(std::uint32_t window) const {
    Lock lock(mutex_);
    auto it = windows_.find(window);
    return it == windows_.end() ? std::nullopt : std::optional(it->second.pid);
}

bool SimulatedInputDesktop::activate(std::uint32_t window) {
    {
        Lock lock(mutex_);
        if (!windows_.count(window)) {
            return false;
        }
    }
    setActive(window);
    return true;
}

bool SimulatedInputDesktop::activateApp(ProcessID pid) {
    std::optional<std::uint32_t> target;
    {
        Lock lock(mutex_);
        for (auto it = zOrder_.rbegin(); it != zOrder_.rend(); ++it) {
            if (windows_.at(*it).pid == pid) {
                target = *it;
                break;
            }
        }
    }
    return target && activate(*target);
}

std::optional<Rect> SimulatedInputDesktop::windowFrame(std::uint32_t window) const {
    Lock lock(mutex_);
    auto it = windows_.find(window);
    return it == windows_.end() ? std::nullopt : std::optional(it->second.frame);
}

PostResult SimulatedInputDesktop::moveWindow(std::uint32_t window, Point topLeft) {
    Lock lock(mutex_);
    if (moveError_) {
        return moveError_;
    }
    auto it = windows_.find(window);
    if (it == windows_.end()) {
        return PostError{PostError::Kind::unreachable, "no such window"};
    }
    if (movesLand_ && !stuck_.count(window)) {
        it->second.frame.x = topLeft.x;
        it->second.frame.y = topLeft.y;
    }
    return std::nullopt;
}

std::optional<bool> SimulatedInputDesktop::isMinimized(std::uint32_t window) const {
    Lock lock(mutex_);
    auto it = windows_.find(window);
    return it == windows_.end() ? std::nullopt : std::optional(it->second.minimized);
}

PostResult SimulatedInputDesktop::setMinimized(std::uint32_t window, bool minimized) {
    Lock lock(mutex_);
    if (!minimized && unminimizeError_) {
        return unminimizeError_;
    }
    auto it = windows_.find(window);
    if (it == windows_.end()) {
        return PostError{PostError::Kind::unreachable, "no such window"};
    }
    it->second.minimized = minimized;
    return std::nullopt;
}

bool SimulatedInputDesktop::appIsHidden(ProcessID pid) const {
    Lock lock(mutex_);
    bool any = false;
    for (auto& [id, w] : windows_) {
        if (w.pid == pid) {
            if (!w.minimized) {
                return false;
            }
            any = true;
        }
    }
    return any;
}

InputDesktop::WatchToken
SimulatedInputDesktop::watchActivations(std::function<void(std::optional<ProcessID>)> changed) {
    Lock lock(mutex_);
    auto token = nextToken_++;
    watchers_[token] = std::move(changed);
    return token;
}

void SimulatedInputDesktop::unwatch(WatchToken token) {
    Lock lock(mutex_);
    watchers_.erase(token);
}

std::optional<Rect> SimulatedInputDesktop::agentRegion(std::string* why) const {
    Lock lock(mutex_);
    if (!agentRegion_ && why) {
        *why = "the simulated desktop holds no region off its screens";
    }
    return agentRegion_;
}

std::vector<std::string> SimulatedInputDesktop::missingOcclusionFacilities() const {
    Lock lock(mutex_);
    return missingOcclusion_;
}

std::variant<bool, std::string>
SimulatedInputDesktop::setOcclusionNotifications(bool enabled, std::uint32_t window) {
    Lock lock(mutex_);
    if (auto it = occlusionFailures_.find(window); it != occlusionFailures_.end()) {
        return it->second;
    }
    auto [it, added] = occlusion_.try_emplace(window, true);
    bool previous = it->second;
    it->second = enabled;
    return previous;
}

} // namespace torvane::platform::input
