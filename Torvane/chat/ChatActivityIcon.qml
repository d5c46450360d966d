import QtQuick
import Torvane.Kit
import Torvane.Chat

// The picture in front of a step: the icon of the app the step worked in, found through the
// app's desktop entry, or the step's symbol while there is none. Decoration only.
Item {
    id: root

    property string symbol
    property string app
    property real zoom: 1
    property color color: Theme.secondary

    implicitWidth: 16 * zoom
    implicitHeight: 16 * zoom
    Accessible.ignored: true

    ChatActivityIconSource {
        id: lookup
        app: root.app
    }
    Image {
        id: picture
        objectName: "appIcon"
        anchors.fill: parent
        visible: lookup.source.toString() !== ""
        source: lookup.source
        fillMode: Image.PreserveAspectFit
        sourceSize.width: width * Screen.devicePixelRatio
        sourceSize.height: height * Screen.devicePixelRatio
        smooth: true
    }
    SymbolImage {
        objectName: "stepSymbol"
        anchors.centerIn: parent
        visible: !picture.visible
        name: root.symbol
        color: root.color
        pointSize: 11 * root.zoom
    }
}
