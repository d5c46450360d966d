import QtQuick
import Torvane.Kit
import Torvane.Sharing

// The content of the feedback window: the form for the store's current request. A newly opened
// request gets a new form with fresh state; the same request opened again keeps the one shown,
// with what the user typed. Closing the window ends its form. Behind the form the window is kept
// above the app's other windows while the app is active.
Item {
    id: content

    property FeedbackRequests store: FeedbackRequests
    // The window is open.
    property bool showing: true
    readonly property var form: forms.count > 0 ? forms.itemAt(0).form : null
    readonly property alias floating: level.floating

    signal closeRequested()

    implicitWidth: forms.count > 0 ? forms.itemAt(0).implicitWidth : 440
    implicitHeight: forms.count > 0 ? forms.itemAt(0).implicitHeight : 0

    FloatsWhileActive {
        id: level
        anchors.fill: parent
    }
    Repeater {
        id: forms
        model: content.showing ? [content.store.currentID] : []
        delegate: FeedbackView {
            store: content.store
            onCloseRequested: content.closeRequested()
        }
    }
}
