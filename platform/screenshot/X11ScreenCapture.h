#pragma once
// The picture of an X11 display's screen, read from its root window on a connection of its own.

#include "platform/screenshot/ScreenCapture.h"

#include <memory>
#include <string>

namespace torvane::platform::screenshot {

// The root window of an X11 display (DISPLAY when none is given); null, with the reason in
// `error`, when the display cannot be reached.
std::unique_ptr<ScreenCapture> connectX11(const std::string& display = {},
                                          std::string* error = nullptr);

} // namespace torvane::platform::screenshot
