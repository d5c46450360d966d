import QtQuick
import Torvane.Kit
import Torvane.Suggestions
import Torvane.Home

// The line at the end of a thread's suggestion message that says how the suggestion ended
// ("Dismissed", "Accepted", "Expired") and, while access is missing, the feed's access notice.
// It takes no room when it has nothing to say.
Column {
    id: status

    // The Home log, or a message's action rules: either gives `revision`,
    // `suggestionStatus(itemId)`, `performAccess(itemId)` and `model`, the Home model.
    required property QtObject log
    property string itemId
    property real zoom: 1
    // Read again whenever the items or the suggestions change.
    readonly property var says: log.revision >= 0 ? log.suggestionStatus(itemId) : ({})

    visible: says.outcome !== "" || says.accessMessage !== ""
    spacing: 8

    Row {
        visible: status.says.outcome !== ""
        spacing: 6
        SymbolImage {
            visible: status.says.symbol !== ""
            name: status.says.symbol
            pointSize: Theme.body * status.zoom
            color: Theme.secondary
        }
        Text {
            objectName: "suggestionOutcome"
            textFormat: Text.PlainText
            text: status.says.outcome
            color: Theme.secondary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.body * status.zoom
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    // While access is missing: the feed's access notice, which does what the suggestion's
    // button offers; disabled while the access is checked or the run starts.
    SuggestionAccessNotice {
        objectName: "suggestionAccess"
        visible: status.says.accessMessage !== ""
        feed: status.log.model.suggestions
        message: status.says.accessMessage
        enabled: !status.says.accessBusy
        zoom: status.zoom
        act: function() { status.log.performAccess(status.itemId) }
    }
}
