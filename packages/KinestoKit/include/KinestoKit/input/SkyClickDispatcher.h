#pragma once
// The click method "sky_click": a left click (single or double) delivered to one window of
// an app without moving the pointer and without bringing the app forward. The target is
// checked first, a synthetic focus is opened on the window when its app is not in front, a
// fixed recipe of events goes to the window, and the focus is closed again. Whole clicks are
// serialised across threads.
//
// The recipe's primer steps (at (-1, -1)) lie outside the window, where nothing takes them on
// X11; they keep their pauses.

#include "KinestoKit/input/InputServices.h"

#include <cstdint>
#include <vector>

namespace kinesto {

struct SkyClickTarget {
    ax::Point screenPoint;
    ax::Point windowPoint;
    ax::Rect windowBounds;
    std::uint32_t windowID = 0;
    ax::ProcessID pid = 0;
};

enum class SkyClickEventKind { moved, down, up };
enum class SkyClickPointKind { target, primer };
input::MouseEventType cgEventType(SkyClickEventKind kind);

struct SkyClickEventStep {
    SkyClickEventKind kind = SkyClickEventKind::moved;
    SkyClickPointKind pointKind = SkyClickPointKind::target;
    std::int64_t clickState = 0;
    std::int64_t phase = 0;
    double delayAfter = 0;
    friend bool operator==(const SkyClickEventStep&, const SkyClickEventStep&) = default;
};

// Five steps for a single click, seven for a double; throws for any other count.
std::vector<SkyClickEventStep> skyClickEventRecipe(int clickCount);

// Whether the window list holds the window, owned by the process.
bool skyClickWindowMatchesTarget(const std::vector<torvane::platform::windows::WindowInfo>& list,
                                 std::uint32_t windowID, ax::ProcessID pid);

// The window route's facilities, as the click and key methods name them.
InputCapability windowRouteCapability(const InputServices& services);

namespace SkyClickDispatcher {

inline constexpr ax::Point primerScreenPoint{-1, -1};
inline constexpr ax::Point primerWindowPoint{-1, -1};

// Throws ComputerUseError.
void click(const SkyClickTarget& target, int clickCount, const InputServices& services);

} // namespace SkyClickDispatcher

} // namespace kinesto
