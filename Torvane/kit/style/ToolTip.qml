import QtQuick
import QtQuick.Templates as T
import Torvane.Kit

// A tooltip in the theme's look, dark in the dark look and light in the light one, its text
// plain: a tooltip often holds a title from outside the app, which must never be read as
// markup.
T.ToolTip {
    id: control

    x: parent ? (parent.width - implicitWidth) / 2 : 0
    y: -implicitHeight - 3

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)

    margins: 6
    padding: 6
    leftPadding: 8
    rightPadding: 8

    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent
                 | T.Popup.CloseOnReleaseOutsideParent

    contentItem: Text {
        text: control.text
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: Theme.callout
        wrapMode: Text.Wrap
        color: Theme.foreground
    }

    background: Rectangle {
        color: Theme.controlBackground
        radius: Theme.radiusSmall
        border.width: 1
        border.color: Theme.controlBorder
    }
}
