#pragma once
// The picture of an icon that a desktop entry names ("Icon"), as the desktop's icon themes keep
// it in the XDG data folders.

#include "platform/xdg/DesktopEntry.h"

#include <filesystem>
#include <optional>
#include <string>

namespace torvane::platform::xdg {

// The file of the icon: an absolute path to a PNG or XPM picture as it is; else the PNG of that
// name in the hicolor theme of the XDG data folders (in search order, the sizes nearest 64
// pixels first), else its PNG or XPM in a data folder's "pixmaps". SVG pictures are passed
// over: the app reads none. None when no picture is found.
std::optional<std::filesystem::path> iconFile(const std::string& icon,
                                              const EnvironmentReader& environment);

} // namespace torvane::platform::xdg
