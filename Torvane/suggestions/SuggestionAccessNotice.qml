import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Suggestions

// The one-line orange button beside a suggestion held up by missing access: it says what is
// missing and runs `act` as the user's action "SuggestionsView.action" when pressed.
Button {
    id: notice
    objectName: "suggestionAccessNotice"

    required property SuggestionsModel feed
    // What the button says, from the feed's access prompt (plain text).
    required property string message
    // What the press does; runs on the GUI thread inside the user action.
    property var act: null
    property real zoom: 1

    flat: true
    padding: 4 * zoom
    horizontalPadding: 8 * zoom
    Accessible.role: Accessible.Button
    Accessible.name: message
    Accessible.onPressAction: if (enabled) clicked()
    HoverHandler { cursorShape: notice.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor }
    onClicked: feed.act("SuggestionsView.action", "app", function() {
        if (notice.act)
            notice.act()
    })

    contentItem: RowLayout {
        spacing: 5 * notice.zoom
        opacity: notice.enabled ? 1 : 0.5
        SymbolImage {
            name: "key.fill"
            pointSize: Theme.body * notice.zoom
            color: Theme.orange
            Accessible.ignored: true
        }
        Text {
            Layout.fillWidth: true
            text: notice.message
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: Theme.orange
            font.family: Theme.fontFamily
            font.pixelSize: Theme.body * notice.zoom
            font.weight: Font.Medium
            Accessible.ignored: true
        }
    }
    background: Rectangle {
        radius: Theme.radiusSmall * notice.zoom
        color: notice.hovered && notice.enabled ? Theme.control : "transparent"
    }
}
