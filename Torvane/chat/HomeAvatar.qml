import QtQuick
import Torvane.Kit
import Torvane.Chat

// The mark beside a message in a thread: a person for the user, the product's face for the
// agent. 28 points wide at every zoom; the user's symbol follows the zoom. Never announced.
Item {
    id: avatar

    property bool isUser: false
    // Where the mark sits in its 28-point frame: Qt.AlignCenter, Qt.AlignTop, ...
    property int alignment: Qt.AlignCenter
    property real verticalOffset: 0
    property real zoom: 1

    implicitWidth: 28
    implicitHeight: mark.height
    Accessible.ignored: true

    Item {
        id: mark
        width: 28
        height: avatar.isUser ? person.implicitHeight : face.height
        anchors.horizontalCenter: avatar.alignment & Qt.AlignLeft ? undefined
                                 : avatar.alignment & Qt.AlignRight ? undefined
                                 : avatar.horizontalCenter
        anchors.left: avatar.alignment & Qt.AlignLeft ? avatar.left : undefined
        anchors.right: avatar.alignment & Qt.AlignRight ? avatar.right : undefined
        y: avatar.verticalOffset
        SymbolImage {
            id: person
            visible: avatar.isUser
            anchors.centerIn: parent
            name: "person.crop.circle"
            pointSize: Theme.title2 * avatar.zoom
            color: Theme.secondary
            Accessible.ignored: true
        }
        TorvaneFace {
            id: face
            visible: !avatar.isUser
            anchors.centerIn: parent
            hops: false
            asleep: false
            pointSize: 22
            color: Theme.secondary
            Accessible.ignored: true
        }
    }
}
