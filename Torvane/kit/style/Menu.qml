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

    delegate: MenuItem {}

    contentItem: ListView {
        implicitHeight: contentHeight
        model: control.contentModel
        interactive: Window.window
                     ? contentHeight + control.topPadding + control.bottomPadding
                       > Window.window.height
                     : false
        clip: true
        currentIndex: control.currentIndex

        ScrollIndicator.vertical: ScrollIndicator {}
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
