#include "KinestoKit/input/WindowOcclusionKeepAlive.h"

#include "KinestoKit/input/AgentDisplay.h"
#include "KinestoKit/snapshot/WindowCapture.h"
#include "KinestoKit/support/ComputerUseError.h"

#include <cstdlib>
#include <memory>

namespace kinesto {

InputCapability DesktopOcclusionControl::occlusionCapability() const {
    return {desktop_.missingOcclusionFacilities(), "occlusion"};
}

bool DesktopOcclusionControl::setWindowOcclusionNotificationsEnabled(bool enabled,
                                                                     std::uint32_t windowID) {
    auto capability = occlusionCapability();
    if (!capability.missingFacilities.empty()) {
        throw ComputerUseError::message("occlusion keep-alive is unavailable: " +
                                        capability.unavailableReason());
    }
    auto answer = desktop_.setOcclusionNotifications(enabled, windowID);
    if (auto* reason = std::get_if<std::string>(&answer)) {
        throw ComputerUseError::message("switching the window's occlusion setting failed (" +
                                        *reason + ")");
    }
    return std::get<bool>(answer);
}

WindowOcclusionControlling* DesktopOcclusionControl::shared() {
    static std::unique_ptr<DesktopOcclusionControl> control = []() {
        auto services = platformInputServices();
        return services.desktop ? std::make_unique<DesktopOcclusionControl>(*services.desktop)
                                : nullptr;
    }();
    return control.get();
}

bool windowLooksUnoccluded(const ax::Rect& bounds, const std::vector<ax::Rect>& coveringBounds,
                           int grid) {
    // The standardised rectangle: a negative size counts from the other edge.
    ax::Rect r = bounds;
    if (r.width < 0) {
        r.x += r.width;
        r.width = -r.width;
    }
    if (r.height < 0) {
        r.y += r.height;
        r.height = -r.height;
    }
    if (!(r.width > 0) || !(r.height > 0) || grid <= 0) {
        return false;
    }
    for (int i = 0; i < grid; ++i) {
        for (int j = 0; j < grid; ++j) {
            double x = r.x + ((j + 0.5) * r.width) / grid;
            double y = r.y + ((i + 0.5) * r.height) / grid;
            bool covered = false;
            for (auto& c : coveringBounds) {
                if (x >= c.minX() && x < c.maxX() && y >= c.minY() && y < c.maxY()) {
                    covered = true;
                    break;
                }
            }
            if (!covered) {
                return true;
            }
        }
    }
    return false;
}

WindowOcclusionKeepAlive& WindowOcclusionKeepAlive::shared() {
    static WindowOcclusionKeepAlive instance;
    return instance;
}

bool WindowOcclusionKeepAlive::keepVisible(
    std::uint32_t windowID, const ax::Rect& bounds, WindowOcclusionControlling& control,
    const torvane::platform::windows::WindowServer& windows) {
    if (!control.occlusionCapability().missingFacilities.empty()) {
        return false;
    }
    std::lock_guard lock(lock_);
    if (frozenWindowPreviousStates_.count(windowID)) {
        return true;
    }
    if (!windowLooksUnoccluded(bounds, coveringWindowBounds(windowID, windows), 16)) {
        return false;
    }
    bool previous;
    try {
        previous = control.setWindowOcclusionNotificationsEnabled(false, windowID);
    } catch (const ComputerUseError&) {
        return false;
    }
    frozenWindowPreviousStates_[windowID] = previous;
    if (!exitHookInstalled_) {
        exitHookInstalled_ = true;
        std::atexit([] {
            if (auto* shared = DesktopOcclusionControl::shared()) {
                WindowOcclusionKeepAlive::shared().releaseAll(*shared);
            }
        });
    }
    return true;
}

bool WindowOcclusionKeepAlive::isPinned(std::uint32_t windowID) const {
    std::lock_guard lock(lock_);
    return frozenWindowPreviousStates_.count(windowID) > 0;
}

void WindowOcclusionKeepAlive::releaseAll(WindowOcclusionControlling& control) {
    std::lock_guard lock(lock_);
    auto pinned = frozenWindowPreviousStates_;
    for (auto& [window, previous] : pinned) {
        try {
            control.setWindowOcclusionNotificationsEnabled(previous, window);
            frozenWindowPreviousStates_.erase(window);
        } catch (const ComputerUseError&) {
            // Stays pinned: a later release (or the exit hook) tries again.
        }
    }
}

void resetKinestoBackgroundWindowState() {
    if (auto* control = DesktopOcclusionControl::shared()) {
        WindowOcclusionKeepAlive::shared().releaseAll(*control);
    }
    AgentDisplay::shared().restoreAllIgnoringFailures();
}

} // namespace kinesto
