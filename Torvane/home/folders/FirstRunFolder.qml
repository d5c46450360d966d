import QtQuick
import Torvane.Kit
import Torvane.Onboarding.Demos
import Torvane.Home.Folders

// A demo folder on its slot: the glyph in the palette's colour (the secondary colour when the
// palette has none), the name with an optional caret, and the count in even digits; drawn as a
// drop target with an accent back, and popping in from 60 % with a springy fade when it is first
// shown. `hitAmount` is the target look's share (0 to 1), animated by its owner.
Item {
    id: folder

    property rect slot
    property string name
    property int colorIndex: 0
    property string count
    property real hitAmount: 0
    property bool caret: false
    property QtObject organization: null
    property bool appeared: false

    x: slot.x
    y: slot.y
    width: slot.width
    height: slot.height
    scale: 1 + 0.04 * hitAmount
    Component.onCompleted: appeared = true

    Item {
        id: pop
        anchors.fill: parent
        scale: folder.appeared ? 1 : 0.6
        opacity: folder.appeared ? 1 : 0
        Behavior on scale  {
            NumberAnimation {
                duration: MotionPreference.reduceMotion ? 0 : 350
                easing.type: Easing.OutBack
                easing.overshoot: 1.2
            }
        }
        Behavior on opacity  {
            NumberAnimation {
                duration: MotionPreference.reduceMotion ? 0 : 350
                easing.type: Easing.OutCubic
            }
        }

        Rectangle {
            anchors.fill: parent
            radius: 5
            color: DemoKit.alpha(Theme.accent, 0.28 * folder.hitAmount)
        }
        Row {
            x: 5
            width: parent.width - 10
            height: parent.height
            spacing: 5
            SymbolImage {
                anchors.verticalCenter: parent.verticalCenter
                name: "folder.fill"
                pointSize: 9
                color: FirstRunKit.folderColor(folder.organization ? folder.organization.folderPaletteName : "earth", folder.colorIndex, Theme.isDark, Theme.accent, Theme.secondary)
            }
            Row {
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    text: folder.name
                    textFormat: Text.PlainText
                    color: Theme.foreground
                    font.family: Theme.fontFamily
                    font.pixelSize: 10
                    maximumLineCount: 1
                }
                BlinkingCaret {
                    visible: folder.caret
                    font.family: Theme.fontFamily
                    font.pixelSize: 10
                }
            }
        }
        Text {
            anchors.right: parent.right
            anchors.rightMargin: 5
            anchors.verticalCenter: parent.verticalCenter
            text: folder.count
            textFormat: Text.PlainText
            color: Theme.secondary
            font.family: Theme.fontFamily
            font.pixelSize: 10
        }
    }
}
