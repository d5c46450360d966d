import QtQuick
import Torvane.Kit
import Torvane.Overlays

// The corner guides over one screen while the dock's rail is dragged: the screen dimmed with
// holes at its corners and each corner's outline, the aimed one highlighted. It fades in and
// out with the model's `isVisible` (0.15 s), and a change of the aimed corner eases over 0.1 s.
// Without a compositing manager it shows the outlines only, at once.
Item {
    id: view
    objectName: "ambientDockGuideView"

    property AmbientDockGuideModel model
    // The screen this view covers, in global points.
    property rect screenFrame
    // A compositing manager draws the screen.
    property bool translucent: true

    width: screenFrame.width
    height: screenFrame.height
    opacity: model && model.isVisible ? 1 : 0
    Behavior on opacity {
        enabled: view.translucent
        NumberAnimation { duration: 150; easing.type: Easing.OutQuad }
    }

    AmbientDockGuideLayers {
        id: layers
        objectName: "ambientDockGuideLayers"
        anchors.fill: parent
        model: view.model
        screenFrame: view.screenFrame
        translucent: view.translucent
        accentColor: Theme.accent
        onTargetSwitched: {
            if (view.translucent) {
                highlightIn.restart()
            } else {
                highlight = 1
            }
        }
        NumberAnimation on highlight {
            id: highlightIn
            running: false
            from: 0
            to: 1
            duration: 100
            easing.type: Easing.OutQuad
        }
    }
}
