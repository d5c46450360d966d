import QtQuick
import Torvane.Kit
import Torvane.Messages
import Torvane.Chat

// The text of one message as selectable rendered Markdown. While the agent writes it, new
// characters are revealed in quick catch-up steps and the last line's Markdown is completed.
SelectableText {
    id: root

    property string messageText
    property bool isWriting: false
    property real zoom: 1

    markdown: reveal.displayed
    isSelectable: true
    labelColor: Theme.foreground
    secondaryLabelColor: Theme.secondary
    linkColor: Theme.link
    separatorColor: Theme.separator
    font: Qt.font({family: Theme.fontFamily, pixelSize: Theme.body * zoom})

    ChatTextReveal {
        id: reveal
        objectName: "reveal"
        reduceMotion: MotionPreference.reduceMotion
        isWriting: root.isWriting
        text: root.messageText
    }
}
