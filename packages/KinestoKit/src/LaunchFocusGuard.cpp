#include "KinestoKit/LaunchFocusGuard.h"

#include <memory>
#include <mutex>
#include <vector>

namespace kinesto {

LaunchFocusStep launchFocusStep(std::optional<ax::ProcessID> focused, ax::ProcessID launched,
                                ax::ProcessID previous, bool userSwitching) {
    using K = LaunchFocusStep::Kind;
    if (!focused) {
        return {K::wait, 0};
    }
    if (*focused == launched) {
        return userSwitching ? LaunchFocusStep{K::stop, 0} : LaunchFocusStep{K::handBack, previous};
    }
    if (*focused == previous) {
        return {K::wait, 0};
    }
    return {K::follow, *focused};
}

namespace LaunchFocusGuard {

namespace {

struct Guard {
    std::mutex mutex;
    ax::ProcessID launched = 0;
    ax::ProcessID previous = 0;
    bool stopped = false;
    double deadline = 0;
    input::InputDesktop* desktop = nullptr;
    torvane::platform::Clock* clock = nullptr;
    std::optional<input::InputDesktop::WatchToken> token;
};

// The guards still watching; each one lets go at its deadline, seen at its next activation or
// when another guard starts.
std::mutex registryMutex;
std::vector<std::shared_ptr<Guard>>& registry() {
    static std::vector<std::shared_ptr<Guard>> guards;
    return guards;
}

void sweep() {
    std::vector<std::shared_ptr<Guard>> expired;
    {
        std::lock_guard lock(registryMutex);
        auto& guards = registry();
        for (auto it = guards.begin(); it != guards.end();) {
            if ((*it)->clock->now() >= (*it)->deadline) {
                expired.push_back(*it);
                it = guards.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& g : expired) {
        std::lock_guard lock(g->mutex);
        if (g->token) {
            g->desktop->unwatch(*g->token);
            g->token.reset();
        }
    }
}

} // namespace

bool userIsSwitching(const input::InputDesktop& desktop) {
    if (desktop.heldModifiers() & (input::Modifier::alt | input::Modifier::super)) {
        return true;
    }
    auto since = desktop.secondsSinceLeftMouseDown();
    return since && *since < userClickWindow;
}

void protect(ax::ProcessID launched, ax::ProcessID previous, const InputServices& services) {
    if (!services.desktop) {
        return;
    }
    sweep();
    auto guard = std::make_shared<Guard>();
    guard->launched = launched;
    guard->previous = previous;
    guard->desktop = services.desktop;
    guard->clock = services.clock;
    guard->deadline = services.clock->now() + duration;
    std::weak_ptr<Guard> weak = guard;
    {
        std::lock_guard lock(guard->mutex);
        guard->token = services.desktop->watchActivations([weak](std::optional<ax::ProcessID> pid) {
            auto g = weak.lock();
            if (!g) {
                return;
            }
            if (g->clock->now() >= g->deadline) {
                sweep();
                return;
            }
            std::unique_lock lock(g->mutex);
            if (g->stopped) {
                return;
            }
            bool switching = pid == g->launched && userIsSwitching(*g->desktop);
            auto step = launchFocusStep(pid, g->launched, g->previous, switching);
            switch (step.kind) {
            case LaunchFocusStep::Kind::stop:
                g->stopped = true;
                break;
            case LaunchFocusStep::Kind::handBack: {
                auto target = g->previous;
                lock.unlock();
                g->desktop->activateApp(target);
                break;
            }
            case LaunchFocusStep::Kind::follow:
                g->previous = step.pid;
                break;
            case LaunchFocusStep::Kind::wait:
                break;
            }
        });
    }
    std::lock_guard lock(registryMutex);
    registry().push_back(std::move(guard));
}

} // namespace LaunchFocusGuard

} // namespace kinesto
