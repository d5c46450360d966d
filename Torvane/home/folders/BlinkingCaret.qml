import QtQuick
import Torvane.Kit
import Torvane.Home.Folders

// The typing caret: "|" in the accent, shown 0.4 s and hidden 0.4 s on the wall clock's grid,
// so that every caret blinks together. It steps only while it is on screen.
Text {
    id: caret

    text: "|"
    textFormat: Text.PlainText
    color: Theme.accent
    opacity: blink.shown ? 1 : 0
    OnScreen {
        id: onScreen
        item: caret
    }
    FirstRunCaret {
        id: blink
        active: onScreen.shown
    }
}
