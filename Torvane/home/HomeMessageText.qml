import QtQuick
import Torvane.Messages
import Torvane.Home

// One message's text (`markdown`) as selectable rendered Markdown, in the font given (the body
// style by default), unlimited lines, the label colour and natural alignment.
SelectableText {
    isSelectable: true
    lineLimit: 0
    color: Theme.foreground
    font.family: Theme.fontFamily
    font.pixelSize: Theme.body
}
