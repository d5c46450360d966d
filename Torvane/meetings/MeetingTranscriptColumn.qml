import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Messages
import Torvane.Home
import Torvane.Meetings

// The transcript column of the meeting page: the transcript as one selectable text, and under
// it the offer (consent and "Start recording"), the live recording's block (its status, the
// still-going question, the notes about its audio and, when this machine records it, its
// controls), or the note that there is no transcript. It opens at the bottom and stays there
// while lines arrive, unless the user scrolled up.
Flickable {
    id: scroll
    objectName: "meetingTranscriptColumn"

    property MeetingViewState state: null
    property real zoom: 1
    readonly property font bodyFont: HomeFonts.font("body", zoom)
    // Following the newest lines.
    property bool pinned: true

    contentHeight: content.implicitHeight + 36
    clip: true
    ScrollBar.vertical: ScrollBar {}

    function toBottom() {
        contentY = Math.max(0, contentHeight - height)
    }
    onContentHeightChanged: if (pinned) toBottom()
    onHeightChanged: if (pinned) toBottom()
    onMovementEnded: pinned = contentY >= contentHeight - height - 1
    Component.onCompleted: toBottom()

    ColumnLayout {
        id: content
        x: 18
        y: 18
        width: scroll.width - 36
        spacing: 12

        SelectableText {
            objectName: "meetingTranscriptText"
            visible: scroll.state.hasLines
            Layout.fillWidth: true
            styled: scroll.state.transcript
            isSelectable: true
            labelColor: Theme.foreground
            secondaryLabelColor: Theme.secondary
            linkColor: Theme.link
            selectionColor: Theme.accent
        }

        // The offer.
        ColumnLayout {
            objectName: "meetingOffer"
            visible: scroll.state.below === "offer"
            Layout.fillWidth: true
            spacing: 12
            SelectableText {
                objectName: "meetingConsent"
                Layout.fillWidth: true
                markdown: scroll.state.consent
                isSelectable: true
                font: scroll.bodyFont
                labelColor: Theme.secondary
                secondaryLabelColor: Theme.secondary
                linkColor: Theme.link
                selectionColor: Theme.accent
            }
            // Made only while shown, so that no hidden error or retry stays on the bus.
            Loader {
                Layout.fillWidth: true
                active: scroll.state.accessMessage !== ""
                visible: active
                sourceComponent: InlineError {
                    text: scroll.state.accessMessage
                    style: Theme.body
                    zoom: scroll.zoom
                    fileID: "Meetings/MeetingTranscriptColumn.qml"
                    line: 76
                }
            }
            Button {
                objectName: "meetingPageStartRecording"
                text: "Start recording"
                font: scroll.bodyFont
                enabled: !scroll.state.busy && scroll.state.recordingAvailable
                onClicked: scroll.state.startRecording()
                Accessible.role: Accessible.Button
                Accessible.name: text
                Accessible.ignored: !visible
                Accessible.onPressAction: if (enabled) scroll.state.startRecording()
                HoverHandler {
                    cursorShape: Qt.PointingHandCursor
                }
            }
            // Made only while shown, so that no hidden error or retry stays on the bus.
            Loader {
                objectName: "meetingStartError"
                Layout.fillWidth: true
                active: scroll.state.actionError !== ""
                visible: active
                sourceComponent: InlineError {
                    text: scroll.state.actionError
                    style: Theme.body
                    zoom: scroll.zoom
                    fileID: "Meetings/MeetingTranscriptColumn.qml"
                    line: 104
                }
            }
        }

        // The live recording.
        ColumnLayout {
            objectName: "meetingLive"
            visible: scroll.state.below === "live"
            Layout.fillWidth: true
            spacing: 12
            RowLayout {
                spacing: 8
                MeetingIcon {
                    visible: scroll.state.isPaused
                    isOffer: false
                    hasEnded: false
                    pointSize: scroll.bodyFont.pixelSize
                    color: Theme.secondary
                }
                TorvaneFace {
                    visible: !scroll.state.isPaused
                    hops: true
                    asleep: false
                    pointSize: 14 * scroll.zoom
                    color: Theme.secondary
                    Accessible.ignored: true
                }
                Label {
                    objectName: "meetingLiveStatus"
                    text: scroll.state.liveStatus
                    textFormat: Text.PlainText
                    color: Theme.secondary
                    font: scroll.bodyFont
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    Accessible.ignored: !visible
                }
            }
            Repeater {
                // The question (primary), then the audio notes (secondary), each with its symbol.
                model: [
                    {"name": "meetingStillGoing", "symbol": "clock", "text": scroll.state.question, "primary": true},
                    {"name": "meetingCallAudioNote", "symbol": "speaker.slash", "text": scroll.state.callAudioNote, "primary": false},
                    {"name": "meetingMicrophoneNote", "symbol": "mic.slash", "text": scroll.state.microphoneNote, "primary": false}
                ]
                delegate: RowLayout {
                    required property var modelData
                    objectName: modelData.name
                    visible: modelData.text !== ""
                    Layout.fillWidth: true
                    spacing: 6
                    SymbolImage {
                        Layout.alignment: Qt.AlignTop
                        name: modelData.symbol
                        pointSize: scroll.bodyFont.pixelSize
                        color: modelData.primary ? Theme.foreground : Theme.secondary
                        Accessible.ignored: true
                    }
                    Label {
                        Layout.fillWidth: true
                        text: modelData.text
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: modelData.primary ? Theme.foreground : Theme.secondary
                        font: scroll.bodyFont
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        Accessible.ignored: !visible
                    }
                }
            }
            Label {
                objectName: "meetingPausedText"
                visible: scroll.state.pausedText !== ""
                Layout.fillWidth: true
                text: scroll.state.pausedText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.secondary
                font: scroll.bodyFont
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Accessible.ignored: !visible
            }
            RowLayout {
                objectName: "meetingControls"
                visible: scroll.state.showsControls
                Layout.fillWidth: true
                spacing: 8
                Item {
                    Layout.fillWidth: true
                }
                Button {
                    objectName: "meetingFirstControl"
                    text: scroll.state.firstTitle
                    contentItem: ControlText {}
                    font: scroll.bodyFont
                    onClicked: scroll.state.firstAction()
                    Accessible.role: Accessible.Button
                    Accessible.name: text
                    Accessible.ignored: !visible
                    Accessible.onPressAction: scroll.state.firstAction()
                    HoverHandler {
                        cursorShape: Qt.PointingHandCursor
                    }
                }
                Button {
                    objectName: "meetingStopRecording"
                    text: "Stop recording"
                    font: scroll.bodyFont
                    onClicked: scroll.state.stopRecording()
                    Accessible.role: Accessible.Button
                    Accessible.name: text
                    Accessible.ignored: !visible
                    Accessible.onPressAction: scroll.state.stopRecording()
                    HoverHandler {
                        cursorShape: Qt.PointingHandCursor
                    }
                }
            }
        }

        Label {
            objectName: "meetingNoTranscript"
            visible: scroll.state.below === "noTranscript"
            text: "No transcript for this meeting."
            textFormat: Text.PlainText
            color: Theme.secondary
            font: scroll.bodyFont
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.ignored: !visible
        }
    }
}
