import QtQuick
import Torvane.Kit
import Torvane.Overlays

// A card's access prompt: what a suggestion still needs, in orange with a key, in the cards'
// text button. Without `act` it shows disabled. A press runs `act` as the user action
// "SuggestionsView.action" on the app's surface.
SuggestionOverlayButtonStyle {
    id: notice
    objectName: "suggestionAccessNotice"

    property string message
    property var act: null

    text: message
    symbolName: "key.fill"
    foreground: Theme.orange
    enabled: act !== null
    onClicked: OverlayCards.actOn("app", "SuggestionsView.action", function() {
        if (notice.act)
            notice.act()
    })
}
