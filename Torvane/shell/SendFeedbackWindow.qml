import QtQuick
import QtQuick.Controls
import Torvane.Shell
import Torvane.Sharing

// The feedback window: the form of the current feedback request, the window exactly the form's
// size. The app brings it up whenever feedback is opened.
AppWindow {
    id: window
    objectName: "feedbackWindow"
    title: "Send Feedback"
    width: content.implicitWidth
    height: content.implicitHeight
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height

    FeedbackWindow {
        id: content
        anchors.fill: parent
        showing: window.visible
        onCloseRequested: window.close()
    }
}
