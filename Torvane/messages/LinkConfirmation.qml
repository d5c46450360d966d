import QtQuick
import QtQuick.Controls
import Torvane.Kit

// Asked only for links that are no web, mail or app file link: the real target first.
Dialog {
    required property Item view
    property string target

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    Overlay.modal: ModalBackdrop {}
    title: "Open this link?"
    standardButtons: Dialog.Open | Dialog.Cancel
    width: Math.min(parent ? parent.width - 40 : 420, 420)
    Label {
        width: parent.width
        text: target
        textFormat: Text.PlainText
        wrapMode: Text.WrapAnywhere
        Accessible.name: text
    }
    onAccepted: view.openConfirmed(target)
}
