#pragma once
// The changes of an X11 display's screen: the Damage extension on its root window, read on a
// connection of its own whose events wake the thread that watches.

#include "platform/screenshot/ScreenChanges.h"

#include <memory>
#include <string>

namespace torvane::platform::screenshot {

// The root window's changes of an X11 display (DISPLAY when none is given); null, with the
// reason in `error`, when the display cannot be reached or has no Damage extension.
std::unique_ptr<ScreenChanges> connectX11Changes(const std::string& display = {},
                                                 std::string* error = nullptr);

} // namespace torvane::platform::screenshot
