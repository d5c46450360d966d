import QtQuick
import QtQuick.Controls.impl
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Torvane.Kit
import Torvane.Chat

// The preview of a message's files: the file shown at the size of the window (an image whole, a
// text file's words, any other file as its icon, name and detail), with Previous and Next through the strip's files
// that exist. Left and Right step, Escape and Space close; closing leaves nothing previewed.
ApplicationWindow {
    id: window

    required property AttachmentPreview preview
    property real tileSize: 56

    objectName: "attachmentPreview"
    title: preview.name
    width: 720
    height: 540
    minimumWidth: 320
    minimumHeight: 240
    visible: true
    color: Theme.background
    font.family: Theme.fontFamily
    font.pixelSize: Theme.body
    palette.window: Theme.background
    palette.windowText: Theme.foreground
    palette.button: Theme.control
    palette.buttonText: Theme.foreground
    palette.text: Theme.foreground
    palette.highlight: Theme.accent
    palette.highlightedText: Theme.onAccent
    palette.disabled.buttonText: Theme.tertiary

    onClosing: preview.close()

    Shortcut {
        sequences: ["Left"]
        onActivated: window.preview.step(-1)
    }
    Shortcut {
        sequences: ["Right"]
        onActivated: window.preview.step(1)
    }
    Shortcut {
        sequences: ["Escape", "Space"]
        onActivated: window.preview.close()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Image {
                id: picture
                objectName: "previewImage"
                visible: window.preview.isImage
                anchors.fill: parent
                anchors.margins: 16
                asynchronous: true
                fillMode: Image.PreserveAspectFit
                // Decoded at the size it shows, not the file's.
                sourceSize.width: width * Screen.devicePixelRatio
                sourceSize.height: height * Screen.devicePixelRatio
                source: window.preview.isImage ? window.preview.url : ""
                Accessible.role: Accessible.Graphic
                Accessible.name: window.preview.name
            }

            // The file's own words, as plain text: selectable, never run or styled.
            ColumnLayout {
                objectName: "previewTextPage"
                visible: window.preview.text !== ""
                anchors.fill: parent
                anchors.margins: 16
                spacing: 8
                ScrollView {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    TextArea {
                        objectName: "previewText"
                        text: window.preview.text
                        textFormat: TextEdit.PlainText
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        color: Theme.foreground
                        selectionColor: Theme.accent
                        font.family: Theme.monospaceFamily
                        font.pixelSize: Theme.body
                        background: Rectangle {
                            color: Theme.field
                            radius: 8
                            border.width: 0.5
                            border.color: Theme.separator
                        }
                        Accessible.role: Accessible.EditableText
                        Accessible.name: window.preview.name
                        Accessible.readOnly: true
                    }
                }
                Text {
                    objectName: "previewTextCut"
                    visible: window.preview.textCut
                    Layout.fillWidth: true
                    text: "Only the start of the file is shown."
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.secondary
                    font.pixelSize: Theme.caption
                }
            }

            Column {
                objectName: "previewFile"
                visible: !window.preview.isImage && window.preview.text === ""
                anchors.centerIn: parent
                spacing: 8
                IconImage {
                    objectName: "previewIcon"
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: window.preview.iconName
                    width: 96
                    height: 96
                    sourceSize: Qt.size(width, height)
                    fillMode: Image.PreserveAspectFit
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(implicitWidth, window.width - 64)
                    text: window.preview.name
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    color: Theme.foreground
                    font.pixelSize: Theme.title3
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: window.preview.detail
                    textFormat: Text.PlainText
                    color: Theme.secondary
                    font.pixelSize: Theme.caption
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: bar.implicitHeight + 16
            color: Theme.controlBackground

            RowLayout {
                id: bar
                anchors.fill: parent
                anchors.margins: 8
                spacing: 8

                Button {
                    objectName: "previewPrevious"
                    text: "Previous"
                    enabled: window.preview.index > 0
                    contentItem: ControlText {}
                    Accessible.name: text
                    Accessible.onPressAction: if (enabled) clicked()
                    onClicked: window.preview.step(-1)
                }
                Button {
                    objectName: "previewNext"
                    text: "Next"
                    enabled: window.preview.index + 1 < window.preview.count
                    contentItem: ControlText {}
                    Accessible.name: text
                    Accessible.onPressAction: if (enabled) clicked()
                    onClicked: window.preview.step(1)
                }
                Text {
                    objectName: "previewPlace"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: window.preview.count > 1
                          ? (window.preview.index + 1) + " of " + window.preview.count : ""
                    textFormat: Text.PlainText
                    color: Theme.secondary
                }
                Button {
                    objectName: "previewClose"
                    text: "Close"
                    contentItem: ControlText {}
                    Accessible.name: text
                    Accessible.onPressAction: clicked()
                    onClicked: window.preview.close()
                }
            }
        }
    }
}
