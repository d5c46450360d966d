import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Home
import Torvane.Home.Folders

// The folder proposed for a chat's row, as a pill of the folder's glyph and name with "Accept"
// and "Not this"; inert while the folders cannot be edited. Both buttons leave the row glowing.
HomeSuggestionPill {
    id: suggestion

    required property HomeFolderRowSlot slot

    objectName: "folderSuggestion"
    collapsed: slot.collapsed
    enabled: slot.canEdit
    Accessible.role: Accessible.Grouping
    Accessible.name: slot.suggestionHelp
    ToolTip.visible: hovered && slot.suggestionHelp !== ""
    ToolTip.text: slot.suggestionHelp
    ToolTip.delay: 500
    onAccepted: slot.accept()
    onDeclined: slot.decline()

    HomeFolderIcon {
        organization: suggestion.slot.organization
        hasFolder: true
        colorIndex: suggestion.slot.suggestedColor
        pointSize: Theme.subheadline * suggestion.zoom
        Layout.preferredWidth: 13 * suggestion.zoom
    }
    Text {
        visible: !suggestion.collapsed
        text: suggestion.slot.suggestedName
        textFormat: Text.PlainText
        maximumLineCount: 1
        color: Theme.foreground
        font: HomeFonts.font("subheadline", suggestion.zoom, Font.Medium)
    }
}
