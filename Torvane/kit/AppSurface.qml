import QtQuick
import Torvane.Kit

// A rounded surface for cards and callouts. X11 has no translucent material behind windows:
// the surface is the theme's opaque window background with a hairline edge.
Rectangle {
    property real cornerRadius: Theme.radiusCard
    radius: cornerRadius
    color: Theme.background
    border.width: 0.5
    border.color: Theme.separator
}
