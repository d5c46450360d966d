import QtQuick
import QtQuick.Shapes
import Torvane.Shell
import Torvane.Kit

// The install offer's scene: a translucent copy of the app's icon travels a dotted loop into
// the Applications folder, which swells as it lands; then the cycle starts again. With reduced
// motion the scene stands still and shows no copy.
Item {
    id: root
    property bool reduceMotion: MotionPreference.reduceMotion
    readonly property real iconSize: 80
    readonly property point appCenter: Qt.point(60, 130)
    readonly property point folderCenter: Qt.point(380, 130)
    // Read once: a change of the setting leaves a scene already built as it is.
    property bool still: false
    property bool built: false
    Component.onCompleted: {
        still = reduceMotion
        built = true
    }

    width: 440
    height: 200
    implicitWidth: 440
    implicitHeight: 200

    Accessible.role: Accessible.Animation
    Accessible.name: "Torvane moving into Applications"

    Shape {
        anchors.fill: parent
        ShapePath {
            strokeColor: Qt.rgba(Theme.foreground.r, Theme.foreground.g, Theme.foreground.b, 0.55)
            strokeWidth: 3
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            strokeStyle: ShapePath.DashLine
            // 1 point drawn, 9 points gap, in units of the stroke's width.
            dashPattern: [1 / 3, 9 / 3]
            PathPolyline { path: DragRoute.drawn }
        }
        ShapePath {
            strokeColor: Qt.rgba(Theme.foreground.r, Theme.foreground.g, Theme.foreground.b, 0.55)
            strokeWidth: 3
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            PathPolyline { path: DragRoute.arrowhead }
        }
    }

    // The Applications folder.
    Item {
        id: folder
        x: root.folderCenter.x - root.iconSize / 2
        y: root.folderCenter.y - root.iconSize / 2
        width: root.iconSize
        height: root.iconSize
        Rectangle {
            x: 8; y: 14; width: 28; height: 12; radius: 3
            color: Qt.darker(Theme.accent, 1.1)
        }
        Rectangle {
            x: 8; y: 20; width: 64; height: 46; radius: 5
            color: Theme.accent
        }
    }

    component AppIcon: Rectangle {
        width: root.iconSize
        height: root.iconSize
        radius: 18
        color: Theme.controlBackground
        border.color: Theme.separator
        Text {
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: "ẗ"
            color: Theme.foreground
            font.family: Theme.monospaceFamily
            font.pixelSize: 44
            font.weight: Font.DemiBold
        }
    }

    AppIcon {
        id: copy
        objectName: "movingCopy"
        x: root.appCenter.x - width / 2
        y: root.appCenter.y - height / 2
        opacity: root.still ? 0 : 0.45
    }
    AppIcon {
        x: root.appCenter.x - width / 2
        y: root.appCenter.y - height / 2
    }

    SequentialAnimation {
        running: root.built && !root.still && root.visible
        loops: Animation.Infinite
        // Back on the app's icon, translucent, full size.
        ScriptAction {
            script: {
                copy.scale = 1
                copy.opacity = 0.45
            }
        }
        PauseAnimation { duration: 300 }
        PathAnimation {
            target: copy
            duration: 1800
            easing.type: Easing.InOutQuad
            anchorPoint: Qt.point(copy.width / 2, copy.height / 2)
            path: Path {
                startX: root.appCenter.x
                startY: root.appCenter.y
                PathPolyline { path: DragRoute.route }
            }
        }
        ParallelAnimation {
            NumberAnimation { target: copy; property: "scale"; from: 1; to: 0.3; duration: 300 }
            NumberAnimation { target: copy; property: "opacity"; from: 0.45; to: 0; duration: 300 }
            SequentialAnimation {
                NumberAnimation { target: folder; property: "scale"; from: 1; to: 1.12; duration: 150 }
                NumberAnimation { target: folder; property: "scale"; from: 1.12; to: 1; duration: 150 }
            }
        }
        PauseAnimation { duration: 800 }
        ScriptAction {
            script: {
                copy.x = root.appCenter.x - copy.width / 2
                copy.y = root.appCenter.y - copy.height / 2
            }
        }
    }
}
