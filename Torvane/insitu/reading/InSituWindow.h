#pragma once
// The window of another app that an in-situ operation works on: its process, its accessibility
// element, its frame when it was found and, when one matched, its window number (the client
// window's id). Frames are in global screen points with a top-left origin, as the accessibility
// bus and the window list give them.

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
