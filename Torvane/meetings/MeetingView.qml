import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Home
import Torvane.Meetings

// The page of one meeting in the Home's thread pane: the recorder's delivery error for this
// meeting, the Notes/Transcript switch once the meeting has ended, and the notes or the
// transcript column. The Home builds one page per meeting id, so the page's state starts afresh
// for another meeting and stays through updates of the same one.
Item {
    id: page
    objectName: "meetingView"

    property var meetings: null
    property string meetingID
    property real zoom: 1
    readonly property alias state: pageState

    Accessible.role: Accessible.Grouping
    Accessible.name: "Meeting"

    MeetingViewState {
        id: pageState
        meetings: page.meetings
        meetingID: page.meetingID
        zoom: page.zoom
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Made only while shown, so that no hidden error or retry stays on the bus.
        Loader {
            objectName: "meetingDeliveryError"
            Layout.fillWidth: true
            Layout.margins: 12
            active: pageState.deliveryError !== ""
            visible: active
            sourceComponent: InlineError {
                text: pageState.deliveryError
                style: Theme.body
                zoom: page.zoom
                fileID: "Meetings/MeetingView.qml"
                line: 42
            }
        }

        // Two tabs, of which the page's choice is the checked one.
        Row {
            id: viewSwitch
            objectName: "meetingViewSwitch"
            visible: pageState.showsSwitch
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 6 * page.zoom
            Layout.bottomMargin: 2 * page.zoom
            readonly property real segmentHeight: (pageState.extraLargeSwitch ? 32 : 26) * page.zoom
            readonly property font segmentFont: HomeFonts.font(
                pageState.extraLargeSwitch ? "title3" : "body", page.zoom)
            Accessible.role: Accessible.PageTabList
            Accessible.name: "Meeting view"
            Accessible.ignored: !visible
            Repeater {
                model: [{"title": "Notes", "transcript": false},
                        {"title": "Transcript", "transcript": true}]
                // Tab buttons, so that the bus gives each segment the role of a tab.
                delegate: TabButton {
                    id: segment
                    required property var modelData
                    required property int index
                    objectName: "meetingViewSwitch" + modelData.title
                    text: modelData.title
                    height: viewSwitch.segmentHeight
                    width: Math.max(implicitWidth, 96 * page.zoom)
                    font: viewSwitch.segmentFont
                    padding: 0
                    contentItem: ControlText {
                        font: segment.font
                        color: segment.checked ? Theme.onAccent : Theme.foreground
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideNone
                    }
                    background: Rectangle {
                        color: segment.checked ? Theme.accent : Theme.controlBackground
                        border.width: segment.visualFocus ? 2 : 1
                        border.color: segment.visualFocus ? Theme.accent : Theme.separator
                        radius: 6 * page.zoom
                    }
                    // A press selects; pressing the selected one keeps it.
                    onClicked: pageState.showingTranscript = modelData.transcript
                    BoundCheck {
                        button: segment
                        checked: pageState.showingTranscript === segment.modelData.transcript
                    }
                    Accessible.name: text
                    Accessible.ignored: !visible
                    Accessible.onPressAction: pageState.showingTranscript = modelData.transcript
                    Accessible.onToggleAction: pageState.showingTranscript = modelData.transcript
                }
            }
        }

        Loader {
            id: content
            Layout.fillWidth: true
            Layout.fillHeight: true
            sourceComponent: pageState.showsTranscript ? transcriptColumn : notesColumn
        }
    }

    Component {
        id: notesColumn
        MeetingNotesColumn {
            state: pageState
            zoom: page.zoom
        }
    }
    Component {
        id: transcriptColumn
        MeetingTranscriptColumn {
            state: pageState
            zoom: page.zoom
        }
    }
}
