import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Messages
import Torvane.Permissions
import Torvane.Suggestions

// How the host generates suggestions, as titled sections: the next event-driven query, the slow
// pass and its automatic runs (only while the feed has a slow pass), the agent's captured
// reasoning and the latest prefill. Read-only; the texts come from GenerationDetails.
ColumnLayout {
    id: view
    objectName: "generationDetails"
    required property GenerationDetails details
    spacing: 20

    // One row of a section: its title and its value.
    component DetailRow: RowLayout {
        id: detailRow
        property string title
        property string value
        Layout.fillWidth: true
        spacing: 10
        Accessible.role: Accessible.StaticText
        Accessible.name: title + ": " + value
        Label {
            text: detailRow.title
            textFormat: Text.PlainText
            Accessible.ignored: true
        }
        Item { Layout.fillWidth: true }
        Label {
            text: detailRow.value
            textFormat: Text.PlainText
            color: Theme.secondary
            Accessible.ignored: true
        }
    }
    // A text the user can select, with the I-beam over it.
    component Selectable: TextEdit {
        Layout.fillWidth: true
        readOnly: true
        selectByMouse: true
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.Wrap
        color: Theme.foreground
        selectionColor: palette.highlight
        font.family: Theme.fontFamily
        font.pixelSize: Theme.body
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Accessible.readOnly: true
        HoverHandler { cursorShape: Qt.IBeamCursor }
    }
    // A line in the secondary style.
    component Quiet: Label {
        Layout.fillWidth: true
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        color: Theme.secondary
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    SettingsSection {
        objectName: "generationSection"
        header: "Generation"
        DetailRow {
            objectName: "eventsUntilNextQuery"
            title: "Events until next query"
            value: view.details.eventsUntilNextQuery
        }
        DetailRow {
            objectName: "timeUntilNextQuery"
            title: "Time until next query"
            value: view.details.nextQuery
        }
    }

    SettingsSection {
        objectName: "slowPassSection"
        visible: view.details.hasSlow
        header: "Slow pass"
        DetailRow {
            objectName: "slowStatus"
            title: "Status"
            value: view.details.slowStatus
        }
        DetailRow {
            objectName: "lastPass"
            title: "Last pass"
            value: view.details.lastPass
        }
        DetailRow {
            objectName: "timeUntilNextPass"
            title: "Time until next pass"
            value: view.details.nextPass
        }
    }

    SettingsSection {
        objectName: "autoRunsSection"
        visible: view.details.hasSlow
        header: view.details.autoRunsTitle
        Quiet {
            visible: view.details.autoRuns.count === 0
            text: "No auto runs yet."
        }
        Repeater {
            model: view.details.autoRuns
            delegate: ColumnLayout {
                id: run
                required property string title
                required property string caption
                required property bool failed
                objectName: "autoRun"
                Layout.fillWidth: true
                spacing: 4
                Selectable { text: run.title }
                Label {
                    Layout.fillWidth: true
                    text: run.caption
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    font.pixelSize: Theme.caption
                    color: run.failed ? Theme.red : Theme.secondary
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
    }

    SettingsSection {
        objectName: "reasoningSection"
        header: view.details.reasoningTitle
        Quiet {
            visible: view.details.reasoning.count === 0
            text: "No reasoning captured yet."
        }
        Repeater {
            model: view.details.reasoning
            delegate: ColumnLayout {
                id: note
                required property string text
                required property string date
                objectName: "reasoningEntry"
                Layout.fillWidth: true
                spacing: 4
                Selectable { text: note.text }
                Label {
                    Layout.fillWidth: true
                    text: note.date
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.caption
                    color: Theme.secondary
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
    }

    SettingsSection {
        objectName: "prefillSection"
        header: "Latest agent prefill"
        PlainTextEditor {
            objectName: "prefillEditor"
            visible: view.details.hasPrefill
            Layout.fillWidth: true
            Layout.preferredHeight: 420
            text: view.details.prefill
            isEditable: false
            accessibleName: "Latest agent prefill"
        }
        Quiet {
            visible: !view.details.hasPrefill
            text: "No prefill captured yet."
        }
    }
}
