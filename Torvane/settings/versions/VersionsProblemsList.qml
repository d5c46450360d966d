import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Settings.Sections
import Torvane.Settings.Versions

// What keeps the runtime's versions from working as chosen, each with its command, and the
// pane's last error in red. Takes no room when there is nothing to show; disabled while the pane
// is busy.
ColumnLayout {
    id: list
    required property VersionsPaneModel pane

    objectName: "versionsProblems"
    visible: pane.problems.count > 0
    enabled: !pane.busy
    spacing: 4
    Layout.leftMargin: 4
    Layout.rightMargin: 4

    Repeater {
        model: list.pane.problems
        delegate: RowLayout {
            id: entry
            required property string key
            required property string kind
            required property string text
            required property string command
            required property string name
            required property bool available
            required property string help
            readonly property bool isError: kind === "error"
            // The line's first baseline sits on the command's, when there is one.
            readonly property real lead: command !== ""
                ? Math.max(0, (button.implicitHeight - line.font.pixelSize * 1.25) / 2) : 0
            objectName: "versionsProblem_" + kind
            Layout.fillWidth: true
            spacing: Theme.spacing

            SymbolImage {
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: entry.lead + 2
                name: entry.isError ? "xmark.octagon" : "exclamationmark.triangle"
                pointSize: Theme.callout
                color: entry.isError ? Theme.red : Theme.orange
                Accessible.ignored: true
            }
            Text {
                id: line
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: entry.lead
                text: entry.text
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: Theme.callout
                color: entry.isError ? Theme.red : Theme.foreground
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            SectionButton {
                id: button
                objectName: "versionsProblemCommand_" + entry.kind
                visible: entry.command !== ""
                Layout.alignment: Qt.AlignTop
                text: entry.command
                destructive: entry.kind === "removable"
                enabled: entry.available
                tip: entry.help
                Accessible.description: entry.help
                onClicked: {
                    if (entry.kind === "file")
                        list.pane.retryFile()
                    else if (entry.kind === "pick")
                        list.pane.forgetPick()
                    else if (entry.kind === "removable")
                        list.pane.remove(entry.name)
                }
            }
        }
    }
}
