#pragma once
// Where the app's secondary windows open: centred over the window they belong to, inside the
// visible area of its screen. Frames are the window manager's, its edges included; top-left
// origin.

#include <QPoint>
#include <QRect>
#include <QSize>

namespace torvane::shell::WindowPlacement {

// The top-left corner of a frame of `frame` centred over `parent`, moved back inside `visible`
// where it would reach past it (its top-left corner kept inside when it is larger).
QPoint centredOver(QSize frame, const QRect& parent, const QRect& visible);

} // namespace torvane::shell::WindowPlacement
