import QtQuick
import QtQuick.Controls
import Torvane.Kit

// A modal alert over the window's screen: a title, a message in plain text, and its buttons
// (the children), the first of which takes the keyboard focus. Nothing behind it takes input
// while it shows.
Rectangle {
    id: root
    property string title
    property string message
    default property alias buttons: row.data

    anchors.fill: parent
    color: "#99000000"
    z: 100

    Accessible.role: Accessible.Dialog
    Accessible.name: title
    Accessible.description: message

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onWheel: wheel => wheel.accepted = true
    }

    Rectangle {
        anchors.centerIn: parent
        width: 420
        height: content.implicitHeight + 40
        radius: 10
        color: Theme.field
        border.color: Theme.separator

        Column {
            id: content
            anchors.fill: parent
            anchors.margins: 20
            spacing: 12

            Text {
                width: parent.width
                text: root.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: Theme.title3
                font.weight: Font.DemiBold
                color: Theme.foreground
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Label {
                width: parent.width
                visible: text.length > 0
                text: root.message
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: Theme.callout
                color: Theme.secondary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Row {
                id: row
                anchors.right: parent.right
                spacing: 8
            }
        }
    }

    onVisibleChanged: {
        if (visible && row.children.length > 0)
            row.children[0].forceActiveFocus()
    }
}
