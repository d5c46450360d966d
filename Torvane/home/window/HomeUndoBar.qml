import QtQuick
import Torvane.Kit
import Torvane.Home

// The undo offer of the last archive or dismissal: its text and "Undo", which takes the offer
// away at once and runs it. The Home model withdraws an offer it is not taken up on.
Item {
    id: bar

    property HomeModel model: null
    // Runs the offer as the user's action.
    property HomeWindowState windowState: null
    property real zoom: 1

    visible: model !== null && model.undoText !== ""
    implicitWidth: visible && notice.item ? notice.item.implicitWidth : 0
    implicitHeight: visible && notice.item ? notice.item.implicitHeight : 0

    // Made only while there is an offer: the offer itself is the model's, so nothing is lost
    // when the bar goes.
    Loader {
        id: notice
        anchors.horizontalCenter: parent.horizontalCenter
        active: bar.visible
        sourceComponent: HomeNotice {
            objectName: "undoBar"
            Text {
                objectName: "undoText"
                text: bar.model ? bar.model.undoText : ""
                textFormat: Text.PlainText
                font: HomeFonts.font("body", bar.zoom)
                color: Theme.foreground
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            HomeNoticeAction {
                objectName: "undo"
                text: "Undo"
                zoom: bar.zoom
                onClicked: bar.windowState ? bar.windowState.takeUndo() : bar.model.performUndo()
            }
        }
    }
}
