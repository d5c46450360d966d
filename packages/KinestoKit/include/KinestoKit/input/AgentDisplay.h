#pragma once
// The agent display: a 1920 × 1080 region off the user's screens where a parked target window
// stays mapped and drawing (on X11, beside the root window's right edge). Parking moves the
// window there and remembers where it was; restoring puts it back. Parked windows go back on
// request, at the background-state reset, and at normal process exit.

#include "KinestoKit/input/InputServices.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kinesto {

enum class WindowPlacement { keep, agentDisplay, restore };

std::string_view rawValue(WindowPlacement placement);
// None gives keep; the text is trimmed and lower-cased first. Throws ComputerUseError.
WindowPlacement parseWindowPlacement(const std::optional<std::string>& text);

// The top-left corner of a parked window: `inset` in from the display's corner, pushed back so
// that a large window's far edge meets the display's, never past its near edge.
ax::Point agentDisplayPlacement(ax::Size windowSize, const ax::Rect& displayBounds, double inset,
                                double minVisible);

class AgentDisplay {
public:
    static constexpr double moveSettle = 2.0;
    static constexpr double moveFallbackSettle = 1.0;
    static constexpr double parkInset = 40;
    static constexpr double minVisibleExtent = 200;
    static constexpr double pollInterval = 0.01;

    // The process's display, over the platform's input services.
    static AgentDisplay& shared();
    explicit AgentDisplay(const InputServices& services);

    // Whether this desktop can hold the region.
    bool isSupported() const;
    // The region while it is in use.
    std::optional<ax::Rect> displayBounds() const;
    bool isParked(std::uint32_t windowID) const;
    std::vector<std::uint32_t> parkedWindowIDs(ax::ProcessID pid) const;

    // Throw ComputerUseError.
    ax::Rect park(std::uint32_t windowID, ax::ProcessID pid);
    void restore(std::uint32_t windowID);
    // Tries every window of the process, then throws the first failure.
    void restoreAll(ax::ProcessID pid);
    void restoreAllIgnoringFailures();

private:
    struct ParkedWindow {
        ax::ProcessID pid = 0;
        ax::Point originalPosition;
    };
    ax::Rect ensureDisplay();
    void forget(std::uint32_t windowID);

    InputServices services_;
    mutable std::recursive_mutex lock_;
    std::optional<ax::Rect> display_;
    std::map<std::uint32_t, ParkedWindow> parked_;
    bool exitHookInstalled_ = false;
};

} // namespace kinesto
