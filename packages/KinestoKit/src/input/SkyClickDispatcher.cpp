#include "KinestoKit/input/SkyClickDispatcher.h"

#include "InputPosting.h"
#include "KinestoKit/support/ComputerUseError.h"
#include "KinestoKit/support/TimingLog.h"

#include <cmath>
#include <mutex>

namespace kinesto {

using input::MouseEventType;
using input::Route;
namespace win = torvane::platform::windows;

input::MouseEventType cgEventType(SkyClickEventKind kind) {
    switch (kind) {
    case SkyClickEventKind::moved:
        return MouseEventType::mouseMoved;
    case SkyClickEventKind::down:
        return MouseEventType::leftMouseDown;
    case SkyClickEventKind::up:
        return MouseEventType::leftMouseUp;
    }
    return MouseEventType::mouseMoved;
}

std::vector<SkyClickEventStep> skyClickEventRecipe(int clickCount) {
    if (clickCount != 1 && clickCount != 2) {
        throw ComputerUseError::message("click_method 'sky_click' supports click_count 1 or 2");
    }
    using K = SkyClickEventKind;
    using P = SkyClickPointKind;
    std::vector<SkyClickEventStep> steps = {
        {K::moved, P::target, 0, 2, 0.015},
        {K::down, P::primer, 1, 1, 0.001},
        {K::up, P::primer, 1, 2, 0.1},
        {K::down, P::target, 1, 3, 0.001},
        {K::up, P::target, 1, 3, clickCount == 2 ? 0.08 : 0.0},
    };
    if (clickCount == 2) {
        steps.push_back({K::down, P::target, 2, 3, 0.001});
        steps.push_back({K::up, P::target, 2, 3, 0.0});
    }
    return steps;
}

bool skyClickWindowMatchesTarget(const std::vector<win::WindowInfo>& list, std::uint32_t windowID,
                                 ax::ProcessID pid) {
    for (auto& w : list) {
        if (w.number == windowID && w.ownerPID == pid) {
            return true;
        }
    }
    return false;
}

InputCapability windowRouteCapability(const InputServices& services) {
    return {services.input().missingWindowRouteFacilities(), "window-route"};
}

namespace SkyClickDispatcher {

namespace {

std::mutex& dispatchLock() {
    static std::mutex lock;
    return lock;
}

void validate(const SkyClickTarget& t, const InputServices& s) {
    const auto& b = t.windowBounds;
    if (!std::isfinite(t.screenPoint.x) || !std::isfinite(t.screenPoint.y) ||
        !std::isfinite(t.windowPoint.x) || !std::isfinite(t.windowPoint.y) || !(b.width > 0) ||
        !(b.height > 0)) {
        throw ComputerUseError::message(
            "sky_click requires finite target coordinates and window bounds");
    }
    if (t.windowPoint.x < 0 || t.windowPoint.y < 0 || t.windowPoint.x >= b.width ||
        t.windowPoint.y >= b.height) {
        throw ComputerUseError::message("sky_click target is outside the snapshot window bounds");
    }
    if (s.input().appIsHidden(t.pid)) {
        throw ComputerUseError::stateUnavailable(
            "sky_click target app is hidden. Unhide it first; sky_click does not change window "
            "visibility.");
    }
    auto list = s.windows ? s.windows->windowList(win::allWindows, 0) : std::nullopt;
    if (!skyClickWindowMatchesTarget(list.value_or(std::vector<win::WindowInfo>{}), t.windowID,
                                     t.pid)) {
        throw ComputerUseError::stateUnavailable(
            "sky_click target window no longer exists or is no longer owned by the target app. "
            "Run get_app_state again.");
    }
}

std::string focusFailure(const input::PostError& e) {
    return "click_method 'sky_click' synthetic target-focus event failed (" + e.reason + ")";
}

} // namespace

void click(const SkyClickTarget& target, int clickCount, const InputServices& s) {
    auto capability = windowRouteCapability(s);
    if (!capability.missingFacilities.empty()) {
        throw ComputerUseError::message("click_method 'sky_click' is unavailable: " +
                                        capability.unavailableReason());
    }
    std::lock_guard lock(dispatchLock());
    struct Total {
        double start;
        torvane::platform::Clock& clock;
        ~Total() { TimingLog::log("sky_click.total", start, clock); }
    } total{s.clock->now(), *s.clock};

    validate(target, s);
    auto recipe = skyClickEventRecipe(clickCount);
    auto& desktop = s.input();
    if (!desktop.canPost(Route::Kind::window)) {
        throw ComputerUseError::message("Failed to create sky_click event source.");
    }
    const auto& pacing = s.pacing;
    bool focused = false;
    auto front = s.apps ? s.apps->frontmostPID() : std::nullopt;
    if (front != target.pid) {
        if (auto e = desktop.setSyntheticFocus(target.windowID, target.pid, true)) {
            throw ComputerUseError::message(focusFailure(*e));
        }
        focused = true;
        s.sleep(pacing.focusRecordSettle);
    }
    auto endFocus = [&]() -> input::PostResult {
        auto e = desktop.setSyntheticFocus(target.windowID, target.pid, false);
        if (!e) {
            s.sleep(pacing.focusRecordSettle);
        }
        return e;
    };
    const auto route = Route::toWindow(target.windowID, target.pid);
    try {
        HeldInput held(desktop, route);
        for (auto& step : recipe) {
            bool primer = step.pointKind == SkyClickPointKind::primer;
            input::MouseEvent e;
            e.type = cgEventType(step.kind);
            e.point = primer ? primerScreenPoint : target.screenPoint;
            e.windowPoint = primer ? primerWindowPoint : target.windowPoint;
            e.clickState = step.clickState;
            held.mouse(e, "Failed to create sky_click mouse event " + std::to_string(int(e.type)) +
                              ".");
            s.sleep(step.delayAfter * pacing.skyClickDelayScale);
        }
    } catch (...) {
        if (focused) {
            endFocus();
        }
        throw;
    }
    if (focused) {
        s.sleep(0.1 * pacing.skyClickDelayScale);
        if (auto e = endFocus()) {
            throw ComputerUseError::message(focusFailure(*e));
        }
    }
}

} // namespace SkyClickDispatcher

} // namespace kinesto
