#include "KinestoKit/input/AgentDisplay.h"

#include "KinestoKit/support/ComputerUseError.h"
#include "KinestoKit/support/TimingLog.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kinesto {

namespace {

constexpr WindowPlacement allPlacements[] = {WindowPlacement::keep, WindowPlacement::agentDisplay,
                                             WindowPlacement::restore};

bool isRestored(const ax::Rect& frame, ax::Point to, double tolerance) {
    return std::abs(frame.x - to.x) < tolerance && std::abs(frame.y - to.y) < tolerance;
}

} // namespace

std::string_view rawValue(WindowPlacement placement) {
    switch (placement) {
    case WindowPlacement::keep:
        return "keep";
    case WindowPlacement::agentDisplay:
        return "agent_display";
    case WindowPlacement::restore:
        return "restore";
    }
    return "keep";
}

WindowPlacement parseWindowPlacement(const std::optional<std::string>& text) {
    if (!text) {
        return WindowPlacement::keep;
    }
    auto word = QString::fromStdString(*text).trimmed().toLower().toStdString();
    for (auto p : allPlacements) {
        if (rawValue(p) == word) {
            return p;
        }
    }
    std::string expected;
    for (auto p : allPlacements) {
        expected += (expected.empty() ? "" : ", ") + std::string(rawValue(p));
    }
    throw ComputerUseError::message("Invalid window_placement '" + *text +
                                    "'. Expected one of: " + expected);
}

ax::Point agentDisplayPlacement(ax::Size windowSize, const ax::Rect& displayBounds, double inset,
                                double minVisible) {
    const auto& d = displayBounds;
    double x = std::min(std::max(d.minX(), d.maxX() - std::max(windowSize.width, minVisible)),
                        d.minX() + inset);
    double y = std::min(std::max(d.minY(), d.maxY() - std::max(windowSize.height, minVisible)),
                        d.minY() + inset);
    return {x, y};
}

AgentDisplay& AgentDisplay::shared() {
    static AgentDisplay display(platformInputServices());
    return display;
}

AgentDisplay::AgentDisplay(const InputServices& services)
    : services_(services) {}

bool AgentDisplay::isSupported() const {
    return services_.desktop && services_.desktop->agentRegion().has_value();
}

std::optional<ax::Rect> AgentDisplay::displayBounds() const {
    std::lock_guard lock(lock_);
    return display_;
}

bool AgentDisplay::isParked(std::uint32_t windowID) const {
    std::lock_guard lock(lock_);
    return parked_.count(windowID) > 0;
}

std::vector<std::uint32_t> AgentDisplay::parkedWindowIDs(ax::ProcessID pid) const {
    std::lock_guard lock(lock_);
    std::vector<std::uint32_t> out;
    for (auto& [id, w] : parked_) {
        if (w.pid == pid) {
            out.push_back(id);
        }
    }
    return out;
}

ax::Rect AgentDisplay::ensureDisplay() {
    if (display_ && display_->width > 0 && display_->height > 0) {
        return *display_;
    }
    auto& clock = *services_.clock;
    const double start = clock.now();
    std::string why = "this desktop offers no synthetic input";
    auto region = services_.desktop ? services_.desktop->agentRegion(&why) : std::nullopt;
    if (!region) {
        throw ComputerUseError::message("window_placement 'agent_display' is unavailable: " + why);
    }
    // The region is there at once: nothing to wait for before windows can land on it.
    display_ = region;
    TimingLog::log("agent_display.create", start, clock);
    TimingLog::log("agent_display.ready", start, clock);
    return *display_;
}

ax::Rect AgentDisplay::park(std::uint32_t windowID, ax::ProcessID pid) {
    std::lock_guard lock(lock_);
    auto bounds = ensureDisplay();
    if (parked_.count(windowID)) {
        return bounds;
    }
    auto& desktop = services_.input();
    auto frame = desktop.windowFrame(windowID);
    if (!frame) {
        throw ComputerUseError::stateUnavailable(
            "window_placement 'agent_display' could not read the window position");
    }
    ax::Size size{frame->width, frame->height};
    if (!(size.width > 0) || !(size.height > 0)) {
        size = {800, 600};
    }
    auto target = agentDisplayPlacement(size, bounds, parkInset, minVisibleExtent);
    auto& clock = *services_.clock;
    const double start = clock.now();
    if (auto error = desktop.moveWindow(windowID, target)) {
        throw ComputerUseError::stateUnavailable("window_placement could not move the window (" +
                                                 error->reason + ")");
    }
    parked_[windowID] = ParkedWindow{pid, {frame->x, frame->y}};
    if (!exitHookInstalled_) {
        exitHookInstalled_ = true;
        std::atexit([] { AgentDisplay::shared().restoreAllIgnoringFailures(); });
    }
    auto landed = [&](double) {
        auto now = desktop.windowFrame(windowID);
        if (!now) {
            return false;
        }
        double x = now->x + 1;
        double y = now->y + 1;
        return x >= bounds.minX() && x < bounds.maxX() && y >= bounds.minY() && y < bounds.maxY();
    };
    if (!waitUntil(moveSettle, landed, pollInterval, clock)) {
        clock.sleep(moveFallbackSettle);
    }
    TimingLog::log("agent_display.park", start, clock);
    return bounds;
}

void AgentDisplay::forget(std::uint32_t windowID) {
    parked_.erase(windowID);
    if (parked_.empty()) {
        display_.reset();
    }
}

void AgentDisplay::restore(std::uint32_t windowID) {
    std::lock_guard lock(lock_);
    auto it = parked_.find(windowID);
    if (it == parked_.end()) {
        return;
    }
    auto original = it->second.originalPosition;
    auto& desktop = services_.input();
    auto& clock = *services_.clock;
    const double start = clock.now();
    if (auto error = desktop.moveWindow(windowID, original)) {
        if (!desktop.windowFrame(windowID)) {
            forget(windowID); // the window is gone: nothing to put back
            return;
        }
        throw ComputerUseError::stateUnavailable("window_placement could not move the window (" +
                                                 error->reason + ")");
    }
    auto back = [&](double) {
        auto frame = desktop.windowFrame(windowID);
        return frame && isRestored(*frame, original, 1);
    };
    if (!waitUntil(moveSettle, back, pollInterval, clock)) {
        clock.sleep(moveFallbackSettle);
        auto frame = desktop.windowFrame(windowID);
        if (frame && !isRestored(*frame, original, 1)) {
            throw ComputerUseError::stateUnavailable(
                "window_placement 'restore' could not confirm that the window returned to its "
                "original position");
        }
    }
    forget(windowID);
    TimingLog::log("agent_display.restore", start, clock);
}

void AgentDisplay::restoreAll(ax::ProcessID pid) {
    std::optional<ComputerUseError> first;
    for (auto id : parkedWindowIDs(pid)) {
        try {
            restore(id);
        } catch (const ComputerUseError& e) {
            if (!first) {
                first = e;
            }
        }
    }
    if (first) {
        throw *first;
    }
}

void AgentDisplay::restoreAllIgnoringFailures() {
    std::vector<std::uint32_t> ids;
    {
        std::lock_guard lock(lock_);
        for (auto& [id, w] : parked_) {
            ids.push_back(id);
        }
    }
    for (auto id : ids) {
        try {
            restore(id);
        } catch (const ComputerUseError&) {
        }
    }
}

} // namespace kinesto
