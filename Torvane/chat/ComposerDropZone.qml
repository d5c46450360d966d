import QtQuick
import QtQuick.Controls
import Torvane.Kit
import Torvane.Chat

// Laid over a whole screen that holds a composer: files and images dragged onto it go to the
// composer through `drop`, with "Drop to attach" shown while an accepted drag hovers. Clicks
// and scrolling reach the screen below.
ComposerDropTarget {
    id: zone

    property bool reduceMotion: false

    Rectangle {
        objectName: "dropOverlay"
        anchors.fill: parent
        opacity: zone.targeted ? 1 : 0
        visible: opacity > 0
        color: Qt.rgba(Theme.background.r, Theme.background.g, Theme.background.b, 0.94)
        Accessible.ignored: true
        Behavior on opacity {
            enabled: !zone.reduceMotion
            NumberAnimation { duration: 120; easing.type: Easing.OutQuad }
        }

        // Made only while the overlay shows: its frame and texts, in a size and weight nothing
        // else at the Home draws, would otherwise be laid out and kept with every composer.
        Loader {
            objectName: "dropOverlayContent"
            anchors.fill: parent
            active: parent.visible
            sourceComponent: Item {
                Rectangle {
                    anchors.fill: parent
                    anchors.margins: 12
                    radius: 16
                    color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.08)
                    border.color: Theme.accent
                    border.width: 2
                }

                Column {
                    anchors.centerIn: parent
                    spacing: 8
                    SymbolImage {
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: "paperclip"
                        pointSize: 28
                        color: Theme.accent
                    }
                    Label {
                        textFormat: Text.PlainText
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "Drop to attach"
                        color: Theme.foreground
                        font.pixelSize: Theme.title3
                        font.weight: Font.DemiBold
                    }
                    Label {
                        textFormat: Text.PlainText
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "Up to 40 MB each"
                        color: Theme.secondary
                        font.pixelSize: Theme.callout
                    }
                }
            }
        }
    }
}
