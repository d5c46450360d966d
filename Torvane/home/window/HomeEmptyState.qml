import QtQuick
import QtQuick.Controls
import Torvane.Kit
import Torvane.Messages
import Torvane.Home

// The placeholder of an empty list or window: the product's face, a title and an optional line of
// detail in Markdown, centred in all the room given and drawn at `zoom`. The caller gives the
// texts. The side padding and the spacings do not grow with the zoom.
Item {
    id: empty

    property string title
    property string detail
    property bool hops: false
    property real zoom: 1

    Accessible.role: Accessible.StaticText
    Accessible.name: detail !== "" ? title + ". " + detailText.text : title

    Column {
        id: stack
        anchors.centerIn: parent
        width: Math.max(0, empty.width - 80)
        spacing: 10

        TorvaneFace {
            objectName: "emptyFace"
            anchors.horizontalCenter: parent.horizontalCenter
            hops: empty.hops
            pointSize: 36 * empty.zoom
            color: Theme.tertiary
        }
        Column {
            width: parent.width
            spacing: empty.detail !== "" ? 4 : 0
            Text {
                objectName: "emptyTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: empty.title
                textFormat: Text.PlainText
                color: Theme.secondary
                font: HomeFonts.font("title2", empty.zoom, Font.DemiBold)
            }
            SelectableText {
                id: detailText
                objectName: "emptyDetail"
                visible: empty.detail !== ""
                width: parent.width
                markdown: empty.detail
                isSelectable: false
                alignment: Qt.AlignHCenter
                labelColor: Theme.secondary
                secondaryLabelColor: Theme.secondary
                linkColor: Theme.link
                separatorColor: Theme.separator
                font: HomeFonts.font("title3", empty.zoom)
            }
        }
    }
}
