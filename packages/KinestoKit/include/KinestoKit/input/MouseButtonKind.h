#pragma once
// The mouse buttons the acting tools press, with the events each one posts.

#include "platform/input/InputDesktop.h"

#include <optional>
#include <string_view>

namespace kinesto {

enum class MouseButtonKind { left, right, middle };

// "left", "right" and "middle", matched exactly; any other text is no button.
std::optional<MouseButtonKind> mouseButtonKind(std::string_view text);
std::string_view rawValue(MouseButtonKind button);
// The button's number in posted events: 0 left, 1 right, 2 middle.
int buttonNumber(MouseButtonKind button);
torvane::platform::input::MouseEventType downEvent(MouseButtonKind button);
torvane::platform::input::MouseEventType upEvent(MouseButtonKind button);

} // namespace kinesto
