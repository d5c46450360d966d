import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Torvane.Kit

// An item of the app's menus as desktop menus draw one: its title at the leading edge, the keys
// that run it at the trailing edge, and, while it cannot be chosen, both in the theme's dimmed
// text colour, the one the widgets' menus (the tray's) use for a disabled item. The title is a
// plain-text label of the kit; the keys are also what screen readers read as the item's key
// binding.
MenuItem {
    id: command

    // The keys shown beside the title, in the desktop's words ("Ctrl+N"): the action's shortcut
    // unless set. A key that only names what another part of the window does with it (the
    // Home's arrow keys) is set here and left off the action, which would take it.
    property string shortcutText: action && typeof action.shortcut === "string"
                                  ? action.shortcut : ""

    readonly property color textColor: !enabled ? Theme.tertiary
                                       : down || highlighted ? palette.highlightedText
                                       : palette.text

    contentItem: Item {
        implicitWidth: title.implicitWidth + (keys.text !== "" ? keys.implicitWidth + 32 : 0)
        implicitHeight: Math.max(title.implicitHeight, keys.implicitHeight)

        ControlText {
            id: title
            control: command
            anchors.left: parent.left
            anchors.right: keys.text !== "" ? keys.left : parent.right
            anchors.rightMargin: keys.text !== "" ? 16 : 0
            height: parent.height
            color: command.textColor
        }
        Text {
            id: keys
            objectName: "menuCommandKeys"
            anchors.right: parent.right
            anchors.rightMargin: title.rightPadding
            height: parent.height
            text: command.shortcutText
            textFormat: Text.PlainText
            font: command.font
            color: command.textColor
            verticalAlignment: Text.AlignVCenter
        }
    }
}
