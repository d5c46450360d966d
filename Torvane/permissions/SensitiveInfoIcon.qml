import QtQuick
import Torvane.Kit

// The mark of sensitive information: the product's face, still and awake, with a small shield in
// the accent colour at its lower right corner.
Item {
    implicitWidth: 20
    implicitHeight: 20
    Accessible.ignored: true
    TorvaneFace {
        id: face
        objectName: "sensitiveInfoFace"
        anchors.centerIn: parent
        hops: false
        asleep: false
        pointSize: 16
    }
    SymbolImage {
        objectName: "sensitiveInfoShield"
        anchors.right: face.right
        anchors.bottom: face.bottom
        anchors.rightMargin: -4
        anchors.bottomMargin: -2
        name: "shield.fill"
        pointSize: 9
        color: Theme.accent
    }
}
