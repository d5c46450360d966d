import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Settings.Sections
import Torvane.Settings.Versions

// While the card holds edits: the runtime's objections to them in orange, then "Discard",
// "Save as new version…" and, for a version of the user's own, "Save". The prominent one is
// the one Ctrl+S takes.
ColumnLayout {
    id: footer
    required property VersionsPaneModel pane

    objectName: "versionsFooter"
    spacing: 8

    Item { implicitHeight: 0 }
    Repeater {
        model: footer.pane.refused
        delegate: RowLayout {
            required property string modelData
            Layout.fillWidth: true
            spacing: Theme.spacingSmall
            SymbolImage {
                Layout.alignment: Qt.AlignTop
                name: "exclamationmark.triangle"
                pointSize: Theme.callout
                color: Theme.orange
                Accessible.ignored: true
            }
            Text {
                objectName: "versionsRefused"
                Layout.fillWidth: true
                text: modelData
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: Theme.callout
                color: Theme.orange
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: Theme.spacing
        Item { Layout.fillWidth: true; implicitHeight: 1 }
        SectionButton {
            objectName: "versionsDiscard"
            text: "Discard"
            focusPolicy: Qt.NoFocus
            onClicked: footer.pane.discard()
        }
        SectionButton {
            objectName: "versionsSaveAsNew"
            text: "Save as new version\u2026"
            focusPolicy: Qt.NoFocus
            prominent: !footer.pane.runningMine
            enabled: footer.pane.canSave
            onClicked: footer.pane.saveAsNew()
        }
        SectionButton {
            objectName: "versionsSave"
            visible: footer.pane.runningMine
            text: "Save"
            focusPolicy: Qt.NoFocus
            prominent: true
            enabled: footer.pane.canSave
            onClicked: footer.pane.save()
        }
    }
    Item { implicitHeight: 0 }
}
