import QtQuick

// A part of a window's content that moves the window like a title bar: a press and drag on its
// empty parts asks the window manager to move the window, and a double click maximises or
// restores it (X11 keeps no system-wide title-bar double-click choice). Controls inside keep
// their own presses.
Item {
    id: area

    DragHandler {
        target: null
        grabPermissions: PointerHandler.CanTakeOverFromAnything
        onActiveChanged: if (active && area.Window.window) area.Window.window.startSystemMove()
    }
    TapHandler {
        onDoubleTapped: {
            const w = area.Window.window
            if (!w)
                return
            w.visibility = w.visibility === Window.Maximized ? Window.Windowed : Window.Maximized
        }
    }
}
