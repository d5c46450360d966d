import QtQuick
import QtQuick.Controls

// The right-click menu of a message text.
Menu {
    required property Item view

    MenuItem {
        text: "Copy"
        onTriggered: view.copy()
    }
}
