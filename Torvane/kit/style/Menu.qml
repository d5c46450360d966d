import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls
import QtQuick.Window
import Torvane.Kit

// A menu in the theme's look: the raised control ground with the control border, its items
// the style's menu items.
T.Menu {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)

    margins: 0
    padding: 4
    overlap: 2

    // Once a menu closes, Qt Quick Controls 6.4 leaves the keyboard on the window's root, where
    // Tab starts over and Space presses nothing. It goes back to the control it was on when the
    // menu opened, for the reason it was there (a ring shown then shows again), unless
    // something the menu opened took it meanwhile.
    property Item keyboardWasOn: null
    property int keyboardWasThere: Qt.OtherFocusReason
    onAboutToShow: {
        const item = control.parent ? control.parent.Window.activeFocusItem : null
        keyboardWasOn = item
        keyboardWasThere = item && item.focusReason !== undefined ? item.focusReason
                                                                 : Qt.OtherFocusReason
    }
    onClosed: {
        const item = keyboardWasOn
        keyboardWasOn = null
        const window = control.parent ? control.parent.Window : null
        if (!item || !window || !item.visible || !item.enabled)
            return
        const now = window.activeFocusItem
        if (!now || now === window.contentItem)
            item.forceActiveFocus(keyboardWasThere)
    }

    delegate: MenuItem {}

    contentItem: ListView {
        id: list
        implicitHeight: contentHeight
        model: control.contentModel
        interactive: Window.window
                     ? contentHeight + control.topPadding + control.bottomPadding
                       > Window.window.height
                     : false
        clip: true
        currentIndex: control.currentIndex

        // The indicator shows only while the list moves, which it can only once it is taller
        // than the window: made by its file then, and kept. A menu that fits (the menu bar's
        // menus, made with the window and most of them never opened) loads none. Named through
        // the templates, so that naming it loads no style's indicator either.
        property Item indicator: null
        function makeIndicator() {
            if (interactive && !indicator)
                indicator = Qt.createComponent("MenuScrollIndicator.qml").createObject(list)
        }
        onInteractiveChanged: makeIndicator()
        Component.onCompleted: makeIndicator()
        T.ScrollIndicator.vertical: indicator
    }

    background: Rectangle {
        implicitWidth: 200
        implicitHeight: 20
        color: Theme.controlBackground
        radius: Theme.radiusSmall
        border.width: 1
        border.color: Theme.controlBorder
    }
}
