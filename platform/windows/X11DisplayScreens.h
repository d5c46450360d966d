#pragma once
// The screens of a running Qt GUI application on X11: Qt's screens, each matched by name to
// its RandR 1.5 monitor for the display number and identifier (DisplayScreens.h), with its
// visible frame cut from `_NET_WORKAREA` of the current desktop. The list is read again when
// Qt reports a screen added, removed or resized, when RandR reports a change of the screen's
// configuration, and when the work area or the current desktop changes.

#include "platform/windows/DisplayScreens.h"

#include <memory>
#include <string>

namespace torvane::platform::windows {

// Screens over the Qt application's display; `display` names it when it is not DISPLAY.
// Off X11 (the offscreen platform of tests) or without a display connection the list is Qt's
// screens with their available geometry as visible frames, numbered from 1 in Qt's order.
// platform/desktop makes the application's one instance.
std::unique_ptr<DisplayScreens> connectX11Screens(const std::string& display = {},
                                                  QObject* parent = nullptr);

// The same without a display connection of their own, whatever Qt runs on: Qt's screens alone.
std::unique_ptr<DisplayScreens> connectQtScreens(QObject* parent = nullptr);

// A UUID made from an output's EDID block, upper-case with hyphens (8-4-4-4-12): the same
// monitor gives the same text on every machine and session. Empty for fewer than 128 bytes
// (no whole base block).
std::string edidIdentifier(const std::string& edid);

} // namespace torvane::platform::windows
