#pragma once
// What a window that follows the pointer frame by frame needs of X11. Such a window bypasses
// the window manager (override-redirect, set by the toolkit before the window first maps): a
// managed window moves only when the window manager gets round to it. Each move is then one
// ConfigureWindow request that sets the origin and restacks the window above every sibling, so
// that windows raised meanwhile never cover it.
//
// GUI thread only. Off X11 (offscreen tests) a move is the toolkit's own position change.

//
// A window of the app that sits at the normal level over another app's window (the agent's
// cursor over the window it works in, the marks over a marked window) is stacked the same way:
// one ConfigureWindow request that puts it directly above the other window's top-level frame
// (the frame a reparenting window manager drew around it, else the window itself), so that it
// is above that window and below every window above it.

#include <QPoint>
#include <QRect>
#include <cstdint>
#include <optional>

class QWindow;

namespace torvane::platform::windows {

// Moves the window's top-left corner to `origin` (global pixels) and stacks it above its
// siblings, in one request.
void moveToFront(QWindow& window, QPoint origin);

// Asks for the window's frame (global points) in one ConfigureWindow request, sent with the next
// `flushFrameRequests`; the toolkit's geometry follows when the display server's notice comes.
// Off X11, and before the window has its native window, the toolkit's own geometry change.
void requestFrame(QWindow& window, const QRect& frame);
// Sends the frames asked for since the last call, in one write.
void flushFrameRequests();

// Stacks the window directly above the top-level frame of `other` (another app's client window),
// or above all its siblings when none is given. False when `other` is gone; the window keeps its
// place then. Off X11 the window is raised, or left as it is.
bool orderAbove(QWindow& window, std::optional<std::uint32_t> other);
// Stacks the window directly above `sibling`, another top-level window of the app's own.
void orderAbove(QWindow& window, QWindow& sibling);

} // namespace torvane::platform::windows
