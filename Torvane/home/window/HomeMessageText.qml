import QtQuick
import Torvane.Kit
import Torvane.Messages
import Torvane.Home

// One message's text (`markdown`) as selectable rendered Markdown, in the font given (the body
// style by default), unlimited lines, the label colour and natural alignment.
SelectableText {
    // The body style at this zoom, unless a caller gives its own font.
    property real zoom: 1
    isSelectable: true
    lineLimit: 0
    color: Theme.foreground
    font: Qt.font({ "family": Theme.fontFamily, "pixelSize": Theme.body * zoom })
}
