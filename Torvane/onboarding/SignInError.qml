import QtQuick
import QtQuick.Controls
import Torvane.Kit

// The sign-in's failure: its one line, which discloses the error's own text to read and copy.
Column {
    id: root
    property string error
    width: Math.min(440, implicitWidth)
    spacing: 6

    Button {
        id: disclosure
        objectName: "errorDisclosure"
        anchors.horizontalCenter: parent.horizontalCenter
        flat: true
        checkable: true
        text: (checked ? "▾ " : "▸ ") + "⚠ Unable to sign in. Please try again."
        contentItem: ControlText {}
        font.pixelSize: Theme.callout
        Accessible.name: "Unable to sign in. Please try again."
    }
    ScrollView {
        visible: disclosure.checked
        width: 440
        height: Math.min(100, detail.implicitHeight)
        ScrollBar.vertical.policy: ScrollBar.AlwaysOn
        TextArea {
            id: detail
            objectName: "errorDetail"
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            textFormat: TextEdit.PlainText
            text: root.error
            font.family: "monospace"
            font.pixelSize: Theme.caption
            color: Theme.secondary
            background: null
            Accessible.name: "Sign-in error"
            // Read-only: screen readers are not to offer to edit it.
            Accessible.editable: false
        }
    }
}
