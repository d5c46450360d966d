#pragma once
// What a window that follows the pointer frame by frame needs of X11. Such a window bypasses
// the window manager (override-redirect, set by the toolkit before the window first maps): a
// managed window moves only when the window manager gets round to it. Each move is then one
// ConfigureWindow request that sets the origin and restacks the window above every sibling, so
// that windows raised meanwhile never cover it.
//
// GUI thread only. Off X11 (offscreen tests) a move is the toolkit's own position change.

#include <QPoint>

class QWindow;

namespace torvane::platform::windows {

// Moves the window's top-left corner to `origin` (global pixels) and stacks it above its
// siblings, in one request.
void moveToFront(QWindow& window, QPoint origin);

} // namespace torvane::platform::windows
