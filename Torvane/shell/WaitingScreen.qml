import QtQuick
import QtQuick.Controls
import Torvane.Shell
import Torvane.Messages

// A screen whose content comes with a later part of the app: the header and, when given, one
// line of status.
Item {
    id: root
    property string name
    property string detail

    Accessible.role: Accessible.Pane
    Accessible.name: name

    IntroHeader { anchors.fill: parent }
    Label {
        anchors.centerIn: parent
        visible: root.detail.length > 0
        text: root.detail
        textFormat: Text.PlainText
        color: Theme.secondary
        Accessible.name: root.detail
    }
}
