import QtQuick
import QtQuick.Controls
import Torvane.Kit

// A quoted text in the feedback form: selectable, secondary, on a faint rounded fill, scrolling
// inside at most 84 points of height so that the form never grows with it.
ScrollView {
    id: quote

    property string text
    property string accessibleName

    implicitHeight: Math.min(84, body.implicitHeight)
    clip: true
    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
    ScrollBar.vertical.policy: body.implicitHeight > 84 ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
    background: Rectangle {
        radius: 6
        color: Theme.foreground
        opacity: 0.05
    }

    TextEdit {
        id: body
        width: quote.availableWidth
        padding: 8
        text: quote.text
        textFormat: TextEdit.PlainText
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.Wrap
        color: Theme.secondary
        selectionColor: Theme.accent
        font.family: Theme.fontFamily
        font.pixelSize: Theme.callout
        Accessible.role: Accessible.StaticText
        Accessible.name: quote.accessibleName
        Accessible.description: quote.text
    }
}
