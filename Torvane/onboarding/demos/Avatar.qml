import QtQuick
import Torvane.Kit

// A round initial badge: the initial in white on a circle of `color`, shaded a little from top
// to bottom. The initial is drawn as given.
Rectangle {
    id: avatar

    property string initial
    property color baseColor: Theme.accent

    width: 22
    height: 22
    radius: 11
    gradient: Gradient {
        GradientStop { position: 0; color: Qt.lighter(avatar.baseColor, 1.12) }
        GradientStop { position: 1; color: Qt.darker(avatar.baseColor, 1.08) }
    }
    Text {
        anchors.centerIn: parent
        text: avatar.initial
        textFormat: Text.PlainText
        color: "white"
        font.family: Theme.fontFamily
        font.pixelSize: Theme.footnote
        font.weight: Font.DemiBold
    }
}
