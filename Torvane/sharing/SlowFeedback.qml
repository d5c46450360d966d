import QtQuick
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Sharing

// "Taking longer than usual?" with a "Share feedback" link, offered once a wait has lasted
// `after` milliseconds since this prompt's place came on screen, for as long as `waiting` holds
// and analytics is configured. The caller places it (beside, below or over the waiting content);
// it takes no room while it does not show, and fades in and out.
RowLayout {
    id: prompt

    property int after: 30000
    property bool waiting: true
    // What the user is looking at, for the report.
    property string shown
    property string chatID
    property string fileID
    property int line: 0
    property real pixelSize: Theme.body
    readonly property bool shows: state.shows

    objectName: "slowFeedback"
    spacing: 4
    visible: opacity > 0
    opacity: state.shows ? 1 : 0
    Behavior on opacity {
        NumberAnimation { duration: 300; easing.type: Easing.OutQuad }
    }

    SlowFeedbackState {
        id: state
        after: prompt.after
        waiting: prompt.waiting
        // Its place on screen, whether or not the prompt shows yet.
        onScreen: prompt.parent !== null && prompt.parent.visible
    }

    Text {
        Layout.alignment: Qt.AlignBaseline
        text: "Taking longer than usual?"
        textFormat: Text.PlainText
        color: Theme.secondary
        font.family: Theme.fontFamily
        font.pixelSize: prompt.pixelSize
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    FeedbackLink {
        Layout.alignment: Qt.AlignBaseline
        trigger: "slow"
        shown: prompt.shown
        chatID: prompt.chatID
        fileID: prompt.fileID
        line: prompt.line
        pixelSize: prompt.pixelSize
    }
}
