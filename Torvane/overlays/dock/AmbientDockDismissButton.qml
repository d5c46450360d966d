import QtQuick
import QtQuick.Controls
import QtQuick.Shapes
import Torvane.Kit
import Torvane.Overlays

// The control in place of a rail row's icon when its item can be dismissed. At rest it shows
// the icon; while the pointer is on the row the icon gives way to the dismiss mark, a disc with
// a cross cut out of it (half seen, and 0.85 while the pointer is on the button itself). A press
// runs `perform` as the user action "AmbientDock.dismiss_item" on the surface "overlay".
AbstractButton {
    id: button
    objectName: "dock-dismiss-item"

    // The dismissal's name: "Reject suggestion" or "Hide activity".
    property string label
    property bool rowHovered: false
    property var perform: null
    // The row's icon, shown while neither the row nor the button is hovered.
    default property alias iconContent: face.data
    readonly property bool isHovered: hovered

    padding: 0
    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    Accessible.role: Accessible.Button
    Accessible.name: label
    onClicked: OverlayCards.actOn("overlay", "AmbientDock.dismiss_item", function() {
        if (button.perform)
            button.perform()
    })

    contentItem: Item {
        Item {
            id: face
            objectName: "dismissFace"
            anchors.fill: parent
            opacity: button.rowHovered || button.isHovered ? 0 : 1
            Behavior on opacity {
                enabled: !MotionPreference.reduceMotion
                NumberAnimation { duration: 120; easing.type: Easing.OutQuad }
            }
        }
        Shape {
            id: mark
            objectName: "dismissMark"
            anchors.centerIn: parent
            width: 14
            height: 14
            opacity: button.isHovered ? 0.85 : button.rowHovered ? 0.5 : 0
            layer.enabled: true
            layer.samples: 4
            Behavior on opacity {
                enabled: !MotionPreference.reduceMotion
                NumberAnimation { duration: 120; easing.type: Easing.OutQuad }
            }
            ShapePath {
                fillColor: Theme.foreground
                strokeWidth: -1
                // The disc and the cross's outline in one path: the odd-even rule leaves the
                // cross open.
                fillRule: ShapePath.OddEvenFill
                PathSvg { path: AmbientDockRail.dismissMarkPath }
            }
        }
    }
    background: Item {}
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
