#include "KinestoKit/input/LaunchFocusGuard.h"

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

    // Ends the watch; the desktop drops its callback, and with it this guard.
    void letGo() {
        std::lock_guard lock(mutex);
        if (token) {
            desktop->unwatch(*token);
            token.reset();
        }
    }
};

// The guards still watching. A guard belongs to its desktop's watch alone and ends with that
// desktop, which may go long before the guard's time is up; the registry only looks at it.
std::mutex registryMutex;
std::vector<std::weak_ptr<Guard>>& registry() {
    static std::vector<std::weak_ptr<Guard>> guards;
    return guards;
}

// Lets go of the guards on `desktop` whose time is up. Only that desktop's guards are touched:
// it is alive while the caller uses it, and so are they and the clock they read, while the
// guards of another desktop may be ending with it at this moment.
void sweep(const input::InputDesktop& desktop) {
    std::vector<std::shared_ptr<Guard>> expired;
    {
        std::lock_guard lock(registryMutex);
        std::erase_if(registry(), [&](const std::weak_ptr<Guard>& weak) {
            auto g = weak.lock();
            if (!g) {
                return true;
            }
            if (g->desktop != &desktop || g->clock->now() < g->deadline) {
                return false;
            }
            expired.push_back(std::move(g));
            return true;
        });
    }
    for (auto& g : expired) {
        g->letGo();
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
    sweep(*services.desktop);
    auto guard = std::make_shared<Guard>();
    guard->launched = launched;
    guard->previous = previous;
    guard->desktop = services.desktop;
    guard->clock = services.clock;
    guard->deadline = services.clock->now() + duration;
    {
        std::lock_guard lock(guard->mutex);
        // The callback owns the guard: the guard lasts as long as the desktop may call it.
        guard->token =
            services.desktop->watchActivations([g = guard](std::optional<ax::ProcessID> pid) {
                if (g->clock->now() >= g->deadline) {
                    g->letGo();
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
    registry().push_back(guard);
}

} // namespace LaunchFocusGuard

} // namespace kinesto
