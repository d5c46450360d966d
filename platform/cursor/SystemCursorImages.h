#pragma once
// The desktop's own pointer images (the X cursor theme's), for drawing a still copy of a system
// cursor: the image at its natural size and its hot spot. The theme and size are the desktop's
// (XCURSOR_THEME and XCURSOR_SIZE, else the X resources), Adwaita at 24 when it names none.
// Images are read once per name and kept. GUI thread only.

#include <QImage>
#include <QPoint>
#include <QString>
#include <optional>

namespace torvane::platform::cursor {

struct SystemCursorImage {
    QImage image;
    QPoint hotSpot;
};

// The theme's image of the named cursor ("left_ptr", "xterm"); none when the theme lacks it.
std::optional<SystemCursorImage> systemCursorImage(const QString& name);

} // namespace torvane::platform::cursor
