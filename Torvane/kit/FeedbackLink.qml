import QtQuick
import Torvane.Kit

// "Share feedback" beside an error text (or in the slow-task prompt): it opens the feedback
// window about the text the user saw, naming the place that placed it (`fileID`, "Module/File",
// and `line`). Its chat is the one of the view it sits in, which that view passes down
// (`chatID`). It shows only while analytics is configured, and reports the error it stands
// beside once per launch.
LinkButton {
    id: link

    property string shown
    property string label: "Share feedback"
    property string chatID
    property string fileID
    property int line: 0
    // "error" beside an error, "slow" in the slow-task prompt.
    property string trigger: "error"

    objectName: "shareFeedback"
    text: label
    color: Theme.accent
    visible: state.available
    pixelSize: Theme.body
    onClicked: state.open()

    FeedbackLinkState {
        id: state
        shown: link.shown
        chatID: link.chatID
        fileID: link.fileID
        line: link.line
        trigger: link.trigger
        onScreen: link.visible
    }
}
