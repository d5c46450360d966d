import QtQuick
import Torvane.Kit
import Torvane.InSitu

// One canvas panel's content: every mark over its display in one painted item, faded out in
// 0.08 s while the marks are hidden and back in over 0.2 s. It takes no pointer input and is
// off the accessibility bus: the notes carry the marks' names.
InSituCanvasLayers {
    id: layers
    objectName: "inSituCanvas"

    // The panel that shows the canvas: its compositing decides the solid forms.
    required property var panel

    translucent: panel ? panel.translucent : true
    reduceMotion: MotionPreference.reduceMotion
    opacity: state && state.isHidden ? 0 : 1
    Accessible.ignored: true

    Behavior on opacity {
        NumberAnimation {
            duration: layers.state && layers.state.isHidden ? 80 : 200
            easing.type: Easing.OutQuad
        }
    }
}
