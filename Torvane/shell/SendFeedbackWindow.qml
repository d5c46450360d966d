import QtQuick
import QtQuick.Controls
import Torvane.Shell
import Torvane.Sharing

// The feedback window: the form of the current feedback request, the window exactly the form's
// size. The app brings it up whenever feedback is opened.
AppWindow {
    closesOnKeys: true
    // The form answers Escape itself (it cancels, or closes the thanks).
    closesOnEscape: false
    id: window
    objectName: "feedbackWindow"
    title: "Send Feedback"

    // Exactly the form's size. The window manager refuses a size outside the window's limits,
    // so the limits open to the new size before the window asks for it and close on it after:
    // limits bound to the size would follow it only afterwards, and the window would keep the
    // old size on screen (the form still drawn below the thanks after Send, or a first form
    // squeezed into the empty window's size).
    readonly property size fitted: Qt.size(Math.max(1, content.implicitWidth),
                                           Math.max(1, content.implicitHeight))
    onFittedChanged: fit()
    Component.onCompleted: fit()
    function fit() {
        const w = fitted.width
        const h = fitted.height
        minimumWidth = Math.min(minimumWidth, w)
        maximumWidth = Math.max(maximumWidth, w)
        minimumHeight = Math.min(minimumHeight, h)
        maximumHeight = Math.max(maximumHeight, h)
        width = w
        height = h
        minimumWidth = w
        maximumWidth = w
        minimumHeight = h
        maximumHeight = h
    }

    FeedbackWindow {
        id: content
        anchors.fill: parent
        showing: window.visible
        onCloseRequested: window.close()
    }
}
