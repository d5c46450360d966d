import QtQuick
import Torvane.Kit

// What a modal dialog inside a window lays over the rest of the window: the window dimmed, so
// that it reads as out of reach while the dialog asks. A dialog takes it as its modal overlay:
// `Overlay.modal: ModalBackdrop {}`. The style's own shade is too faint to see on the dark theme.
Rectangle {
    objectName: "modalBackdrop"
    color: Theme.isDark ? Qt.rgba(0, 0, 0, 0.5) : Qt.rgba(0, 0, 0, 0.3)
}
