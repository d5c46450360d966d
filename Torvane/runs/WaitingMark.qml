import QtQuick

// The waiting mark: a circle that pulses between outline and fill while the run waits for the
// user. The pulse stops when the desktop asks for less motion.
Item {
    id: mark
    property real size: 14
    property bool reduceMotion: false
    implicitWidth: size
    implicitHeight: size
    Accessible.role: Accessible.StaticText
    Accessible.name: "Needs your input"

    Rectangle {
        anchors.centerIn: parent
        width: mark.size * 0.8
        height: width
        radius: width / 2
        color: "transparent"
        border.width: 1.5
        border.color: palette.text
    }
    Rectangle {
        id: fill
        anchors.centerIn: parent
        width: mark.size * 0.8
        height: width
        radius: width / 2
        color: palette.text
        opacity: 0
        SequentialAnimation on opacity {
            running: !mark.reduceMotion && mark.visible
            loops: Animation.Infinite
            NumberAnimation { to: 1; duration: 700; easing.type: Easing.InOutQuad }
            NumberAnimation { to: 0; duration: 700; easing.type: Easing.InOutQuad }
        }
    }
}
