import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Messages
import Torvane.Chat

// The progress of one agent turn. In a thread: the agent's updates as text, then what it does now
// with the stop control while the turn runs, or the summary line that opens into the recorded
// steps once it has ended. In an overlay card (`overlay`): a summary that sends the user to the
// thread (`showMore`), the step the agent is on and a line of what it is doing now. Given a run's
// progress (`run`), it shows the run's steps, and its stop control asks the owner
// (`stopExecution`), which shows the stop under way (`isStoppingExecution`).
Column {
    id: root

    property ChatModel chats: null
    property string chatID
    property string messageID
    property bool isStopped: false
    property bool isInterrupted: false
    property bool isEarlierWork: false
    property string after
    property string until
    property var updates: []
    property var run
    property bool isStoppingExecution: false
    property bool overlay: false
    property string expansionRequest
    property real zoom: 1
    // The hosting list's state of the row (MessageCellState): told before the view changes its
    // own height at the user's request, so the list keeps the reader's place.
    property var cell: null
    readonly property alias progress: progress
    readonly property real textInset: 4 + 4 + 16 * zoom + 4

    signal showMore()
    signal stopExecution()

    function stop() {
        if (progress.isRun)
            root.stopExecution()
        else
            progress.stop()
    }

    spacing: overlay ? 0 : 9

    ChatProgressModel {
        id: progress
        chats: root.chats
        chatID: root.chatID
        messageID: root.messageID
        isStopped: root.isStopped
        isInterrupted: root.isInterrupted
        isEarlierWork: root.isEarlierWork
        after: root.after
        until: root.until
        updates: root.updates
        run: root.run
        overlay: root.overlay
        expansionRequest: root.expansionRequest
        onWillResize: if (root.cell) root.cell.willResize()
        onShowMoreRequested: root.showMore()
    }

    // ---- in a thread ----
    Repeater {
        model: root.overlay ? [] : progress.shownUpdates
        delegate: SelectableText {
            required property string modelData
            width: root.width
            markdown: modelData
            isSelectable: true
            labelColor: Theme.foreground
            secondaryLabelColor: Theme.secondary
            linkColor: Theme.link
            separatorColor: Theme.separator
            font: Qt.font({family: Theme.fontFamily, pixelSize: Theme.body * root.zoom})
        }
    }

    // What the agent does now; made only while the turn runs, as few rows of a thread do. (The
    // parts made by a Loader name the model `root.progress`: the Loader's own `progress` would
    // hide the id.)
    Loader {
        active: !root.overlay && root.progress.block === "now"
        visible: active
        width: root.width
        sourceComponent: RowLayout {
            objectName: "nowLine"
            spacing: 8
            BusyIndicator {
                running: parent.visible
                Layout.preferredWidth: 12 * root.zoom
                Layout.preferredHeight: 12 * root.zoom
                Accessible.name: root.progress.waitsForInput ? "Needs your input" : "Working"
            }
            ChatActivityIcon {
                visible: root.progress.latest.rowId !== undefined && !root.progress.waitsForInput
                symbol: root.progress.latest.icon || ""
                app: root.progress.latest.app || ""
                zoom: root.zoom
            }
            Text {
                objectName: "nowTitle"
                Layout.fillWidth: true
                text: root.progress.nowTitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.secondary
                font.family: Theme.fontFamily
                font.pixelSize: Theme.body * root.zoom
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                // Cut short, the whole title shows under the pointer.
                ToolTip.visible: nowPointer.containsMouse && truncated
                ToolTip.text: text
                ToolTip.delay: 600
                // Areas, not HoverHandlers, in the thread's rows: this Qt keeps every HoverHandler
                // a hover reaches on a list while the pointer rests (see MessageRowHoverTracking).
                MouseArea {
                    id: nowPointer
                    anchors.fill: parent
                    hoverEnabled: true
                    acceptedButtons: Qt.NoButton
                }
            }
            SymbolImage {
                visible: !!root.progress.latest.failed && !root.progress.waitsForInput
                name: "exclamationmark.circle"
                color: Theme.errorText
                pointSize: 11 * root.zoom
                Accessible.ignored: true
            }
            HomeChatStopButton {
                objectName: "stopTurn"
                visible: root.progress.canStop
                isStopping: root.progress.isRun ? root.isStoppingExecution
                                                : root.progress.isStopping
                zoom: root.zoom
                onClicked: root.stop()
            }
        }
    }

    // The steps line: its toggle and, while open, the steps or a note.
    Column {
        objectName: "stepsLine"
        visible: !root.overlay && (progress.block === "steps"
                                   || (progress.block === "now" && progress.expanded))
        width: root.width
        spacing: 6

        Item {
            width: parent.width
            height: toggle.implicitHeight
            AbstractButton {
                id: toggle
                objectName: "stepsToggle"
                implicitHeight: toggleRow.implicitHeight
                implicitWidth: toggleRow.implicitWidth
                Accessible.role: Accessible.Button
                Accessible.name: progress.toggleLabel
                Accessible.onPressAction: clicked()
                onClicked: progress.toggle()
                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.NoButton
                    cursorShape: Qt.PointingHandCursor
                }
                contentItem: Row {
                    id: toggleRow
                    spacing: 4
                    SymbolImage {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 16 * root.zoom
                        name: progress.toggleSymbol
                        color: Theme.secondary
                        pointSize: Theme.caption * root.zoom
                    }
                    Text {
                        objectName: "stepsText"
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        text: progress.toggleText
                        color: Theme.secondary
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.body * root.zoom
                        font.weight: Font.Medium
                    }
                    SymbolImage {
                        anchors.verticalCenter: parent.verticalCenter
                        name: progress.expanded ? "chevron.down" : "chevron.right"
                        color: Theme.secondary
                        pointSize: (Theme.caption - 1) * root.zoom
                    }
                }
            }
            // Laid over the top trailing corner while the reply is written.
            Loader {
                anchors.right: parent.right
                active: root.progress.running && root.progress.block === "steps"
                        && root.progress.canStop
                visible: active
                sourceComponent: HomeChatStopButton {
                    objectName: "stopReply"
                    isStopping: root.progress.isRun ? root.isStoppingExecution
                                                    : root.progress.isStopping
                    zoom: root.zoom
                    onClicked: root.stop()
                }
            }
        }
        ChatStepList {
            objectName: "stepList"
            visible: progress.expanded && progress.steps.length > 0
            width: parent.width
            height: implicitHeight
            steps: progress.expanded ? progress.steps : []
            zoom: root.zoom
        }
        Text {
            objectName: "stepsNote"
            textFormat: Text.PlainText
            visible: progress.expanded && progress.steps.length === 0 && !progress.noteIsFailure
            leftPadding: root.textInset
            text: progress.note
            color: Theme.secondary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.body * root.zoom
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        // The error lines are made only when there is an error to show.
        Loader {
            active: root.progress.expanded && root.progress.steps.length === 0
                    && root.progress.noteIsFailure
            visible: active
            x: root.textInset
            width: parent.width - x
            sourceComponent: InlineError {
                objectName: "stepsFailure"
                text: root.progress.note
                style: Theme.body
                zoom: root.zoom
                fileID: "Torvane/ChatProgressView"
                line: 207
            }
        }
    }

    Row {
        objectName: "stoppedLabel"
        visible: !root.overlay && progress.block === "stopped"
        spacing: 4
        SymbolImage {
            name: "stop.fill"
            color: Theme.secondary
            pointSize: Theme.body * root.zoom
        }
        Text {
            textFormat: Text.PlainText
            text: "Stopped"
            color: Theme.secondary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.body * root.zoom
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    Loader {
        active: !root.overlay && root.progress.stopError !== ""
        visible: active
        width: root.width
        sourceComponent: InlineError {
            objectName: "stopError"
            text: root.progress.stopError
            style: Theme.body
            zoom: root.zoom
            fileID: "Torvane/ChatProgressView"
            line: 240
        }
    }

    // ---- in an overlay card ----
    // Made only in a card: a thread makes this view for every agent row it shows.
    Loader {
        active: root.overlay
        visible: active
        width: root.width
        sourceComponent: Column {
            AbstractButton {
                objectName: "summary"
                width: root.width
                implicitHeight: summaryRow.implicitHeight
                                + (root.progress.latest.rowId !== undefined ? 3 : 0)
                Accessible.role: Accessible.Button
                Accessible.name: root.progress.summaryLabel
                Accessible.description: "Opens expanded activity in the thread"
                Accessible.onPressAction: clicked()
                onClicked: root.progress.showMore()
                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.NoButton
                    cursorShape: Qt.PointingHandCursor
                }
                contentItem: Item {
                    RowLayout {
                        id: summaryRow
                        width: parent.width
                        y: -1
                        spacing: 4
                        SymbolImage {
                            Layout.leftMargin: 8
                            name: root.progress.summarySymbol
                            color: Theme.secondary
                            pointSize: Theme.caption * root.zoom
                        }
                        Text {
                            objectName: "summaryTitle"
                            textFormat: Text.PlainText
                            text: root.progress.summaryTitle
                            color: Theme.secondary
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.body * root.zoom
                            font.weight: Font.Medium
                        }
                        Text {
                            objectName: "summaryCounts"
                            textFormat: Text.PlainText
                            visible: text !== ""
                            text: root.progress.countsText
                            color: Theme.tertiary
                            font.family: Theme.fontFamily
                            font.pixelSize: (Theme.caption - 1) * root.zoom
                        }
                        Item { Layout.fillWidth: true }
                        SymbolImage {
                            visible: !root.progress.running
                            name: "chevron.right"
                            color: Theme.secondary
                            pointSize: (Theme.caption - 1) * root.zoom
                        }
                    }
                }
            }
            ChatStepRow {
                objectName: "pinnedStep"
                visible: root.progress.running && root.progress.latest.rowId !== undefined
                step: root.progress.latest
                pinned: !root.progress.waitsForInput
                zoom: root.zoom
                textWidth: root.width - 60
            }
            Row {
                objectName: "workingLine"
                visible: root.progress.running
                topPadding: 3
                spacing: 8
                BusyIndicator {
                    running: parent.visible
                    width: 12 * root.zoom
                    height: 12 * root.zoom
                    Accessible.name: root.progress.waitsForInput ? "Needs your input" : "Working"
                }
                Text {
                    width: root.width - 30
                    text: root.progress.workingText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    lineHeight: 1.15
                    color: Theme.secondary
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.body * root.zoom
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
    }
}
