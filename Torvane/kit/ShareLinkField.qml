import QtQuick
import QtQuick.Layouts
import Torvane.Kit

// A share link once it exists, with a copy button and an open-in-browser button. After a copy the
// field says "Link copied" for 1.5 s; `copied` belongs to the caller, and a field that goes away
// while the note shows hands it back as false. Each press is one user action under `control`
// (".oncopy" or ".onopen") and `surface`. Only a web link opens; the field tells `openRefused`
// of any other.
Rectangle {
    id: field

    property string url
    property bool copied: false
    property string control
    property string surface
    property int noteDuration: 1500

    signal openRefused()

    implicitHeight: 36
    implicitWidth: 320
    radius: 12
    color: Qt.rgba(Theme.foreground.r, Theme.foreground.g, Theme.foreground.b, 0.08)

    onCopiedChanged: if (copied) note.restart()
    Component.onCompleted: if (copied) note.restart()
    Component.onDestruction: copied = false
    Timer {
        id: note
        interval: field.noteDuration
        onTriggered: field.copied = false
    }

    RowLayout {
        anchors.fill: parent
        anchors.rightMargin: 4
        spacing: 0
        Text {
            Layout.fillWidth: true
            Layout.leftMargin: 12
            text: field.copied ? "Link copied" : MessageKit.shareLinkText(field.url)
            textFormat: Text.PlainText
            elide: Text.ElideMiddle
            maximumLineCount: 1
            color: Theme.foreground
            font.family: Theme.fontFamily
            font.pixelSize: Theme.callout
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        MessageToolbarButton {
            objectName: "copyLink"
            text: "Copy link"
            systemName: "doc.on.doc"
            tooltip: "Copy link"
            onClicked: {
                MessageKit.action(field.control + ".oncopy", field.surface)
                MessageKit.copy(field.url)
                field.copied = true
            }
        }
        MessageToolbarButton {
            objectName: "openLink"
            text: "Open in browser"
            systemName: "arrow.up.right"
            tooltip: "Open in browser"
            onClicked: {
                MessageKit.action(field.control + ".onopen", field.surface)
                if (!MessageKit.openShareLink(field.url)) {
                    field.openRefused()
                }
            }
        }
    }
}
