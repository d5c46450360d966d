#pragma once
// The window of another app that an in-situ operation works on: its process, its accessibility
// element, its frame when it was found and, when one matched, its window number (the client
// window's id). Frames are in global screen points with a top-left origin, as the accessibility
// bus and the window list give them.
//
// The element belongs to the bus connection it was found on (the locator's, for a window from
// InSituLocator::focusedWindow); a reader on another connection takes it over by its address
// (InSituQueue::adopt). Copies share the element. The fields do not change once made, except the
// number that a marking pass may fill in on its own copy.

#include "platform/accessibility/AXValue.h"
#include "platform/accessibility/Accessibility.h"

#include <cstdint>
#include <optional>

namespace torvane::insitu {

struct InSituWindow {
    platform::ax::ProcessID pid = 0;
    platform::ax::Element element;
    platform::ax::Rect frame;
    std::optional<std::uint32_t> id;
};

} // namespace torvane::insitu
