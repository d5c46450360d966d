import QtQuick
import QtQuick.Controls
import Torvane.Kit

// A menu's title in the menu bar, its text plain. Once its menu has closed, the bar comes back
// to rest: no title stays lit for a closed menu, and the next click on it opens it again.
MenuBarItem {
    id: title

    contentItem: ControlText {
        control: title
    }

    Connections {
        target: title.menu
        // After the bar has heard of the close, and after a menu that another title opens in
        // its place has opened.
        function onClosed() { Qt.callLater(() => MenuBarRest.settle(title.menuBar)) }
    }
}
