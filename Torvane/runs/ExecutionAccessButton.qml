import QtQuick
import QtQuick.Controls
import Torvane.Kit

// The button that asks for the access a question needs; disabled while that request runs.
Button {
    id: button
    objectName: "executionAccessButton"
    required property string title
    property bool busy: false
    signal activated()

    visible: title !== ""
    text: title
    contentItem: ControlText {}
    enabled: !busy
    font.weight: Font.DemiBold
    Accessible.name: title
    Accessible.onPressAction: if (enabled) clicked()
    onClicked: activated()
}
