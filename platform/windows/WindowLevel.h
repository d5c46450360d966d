#pragma once
// The level of one of the app's own windows among the desktop's windows: kept above normal
// windows, or back at the normal level. On X11 this is the window manager's _NET_WM_STATE_ABOVE
// (EWMH): asked of the window manager while the window is mapped, and kept in the window's own
// flags so that the window maps at that level.
//
// GUI thread only.

class QWindow;

namespace torvane::platform::windows {

// False when there is no X11 display (the window's flag is still set).
bool setKeptAbove(QWindow& window, bool above);

} // namespace torvane::platform::windows
