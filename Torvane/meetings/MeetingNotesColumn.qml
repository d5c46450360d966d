import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Messages
import Torvane.Home
import Torvane.Meetings

// The notes column of the meeting page: the notes status block (without a summary, or with a
// notes error), then the notes: the two warnings about the audio and one selectable text of the
// summary and its lists.
ColumnLayout {
    id: column
    objectName: "meetingNotesColumn"

    property MeetingViewState state: null
    property real zoom: 1
    readonly property font bodyFont: HomeFonts.font("body", zoom)

    spacing: 0

    Flickable {
        id: statusBlock
        objectName: "meetingNotesStatus"
        visible: column.state.showsNotesStatus
        Layout.fillWidth: true
        // With notes below it keeps its own height; alone it may take the column.
        Layout.fillHeight: !column.state.showsNotesBody
        Layout.preferredHeight: column.state.showsNotesBody ? statusContent.implicitHeight : -1
        contentHeight: statusContent.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {
            policy: statusBlock.contentHeight > statusBlock.height ? ScrollBar.AlwaysOn
                                                                   : ScrollBar.AsNeeded
        }
        ColumnLayout {
            id: statusContent
            width: statusBlock.width
            spacing: 12
            Item {
                Layout.preferredHeight: 18 - 12
            }
            Label {
                objectName: "meetingStatusLine"
                visible: column.state.statusKind === "text" || column.state.statusKind === "makeNotes"
                Layout.fillWidth: true
                Layout.leftMargin: 18
                Layout.rightMargin: 18
                text: column.state.statusText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.secondary
                font: column.bodyFont
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Accessible.ignored: !visible
            }
            Button {
                objectName: "meetingMakeNotes"
                visible: column.state.statusKind === "makeNotes"
                Layout.leftMargin: 18
                text: "Make notes from the transcript so far"
                font: column.bodyFont
                enabled: !column.state.busy
                onClicked: column.state.makeNotes()
                Accessible.role: Accessible.Button
                Accessible.name: text
                Accessible.ignored: !visible
                Accessible.onPressAction: if (enabled) column.state.makeNotes()
                HoverHandler {
                    cursorShape: Qt.PointingHandCursor
                }
            }
            // Made only while shown, so that no hidden error or retry stays on the bus.
            Loader {
                objectName: "meetingNotesError"
                Layout.fillWidth: true
                Layout.leftMargin: 18
                Layout.rightMargin: 18
                active: column.state.statusKind === "error"
                visible: active
                sourceComponent: InlineError {
                    text: column.state.statusText
                    style: Theme.body
                    zoom: column.zoom
                    canRetry: column.state.statusRetries
                    fileID: "Meetings/MeetingNotesColumn.qml"
                    line: 82
                    onRetry: column.state.makeNotes()
                }
            }
            // Made only while shown, so that no hidden error or retry stays on the bus.
            Loader {
                objectName: "meetingActionError"
                Layout.fillWidth: true
                Layout.leftMargin: 18
                Layout.rightMargin: 18
                active: column.state.actionError !== ""
                visible: active
                sourceComponent: InlineError {
                    text: column.state.actionError
                    style: Theme.body
                    zoom: column.zoom
                    fileID: "Meetings/MeetingNotesColumn.qml"
                    line: 100
                }
            }
            Item {
                Layout.preferredHeight: 18 - 12
            }
        }
    }

    Flickable {
        id: notesBody
        objectName: "meetingNotesBody"
        visible: column.state.showsNotesBody
        Layout.fillWidth: true
        Layout.fillHeight: true
        contentHeight: notesContent.implicitHeight + 36
        clip: true
        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AlwaysOn
        }
        ColumnLayout {
            id: notesContent
            x: 18
            y: 18
            width: notesBody.width - 36
            spacing: 18
            Label {
                objectName: "meetingInterruptedWarning"
                visible: column.state.interruptedWarning
                Layout.fillWidth: true
                text: "These notes were made from interrupted audio and may be incomplete."
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.secondary
                font: column.bodyFont
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Accessible.ignored: !visible
            }
            Label {
                objectName: "meetingMicWarning"
                visible: column.state.micWarning
                Layout.fillWidth: true
                text: "Your mic wasn't recorded for part of this meeting, so these notes may miss what you said."
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.secondary
                font: column.bodyFont
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Accessible.ignored: !visible
            }
            SelectableText {
                objectName: "meetingNotesText"
                Layout.fillWidth: true
                styled: column.state.notes
                isSelectable: true
                labelColor: Theme.foreground
                secondaryLabelColor: Theme.secondary
                linkColor: Theme.link
                selectionColor: Theme.accent
            }
        }
    }
}
