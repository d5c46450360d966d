import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T

// The header of a dialog whose title may come from outside the app (a folder's name): the title
// drawn as plain text where, and as, the style draws its header, which renders markup. Placed
// as `header: DialogTitle { dialog: <the dialog> }`.
Label {
    required property T.Dialog dialog

    text: dialog.title
    textFormat: Text.PlainText
    visible: text.length > 0
    elide: Label.ElideRight
    font.bold: true
    padding: 6
    background: Rectangle {
        x: 1
        y: 1
        width: parent.width - 2
        height: parent.height - 1
        color: dialog.palette.window
        radius: 2
    }
}
