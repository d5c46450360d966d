import QtQuick
import Torvane.Kit
import Torvane.Onboarding.Demos
import Torvane.Home.Folders

// A placeholder chat row on its slot: a dot and two bars whose lengths follow the row's number;
// lifted, it sits on a card with a shadow. `scaleTo` and `shift` move it off its slot about its
// centre.
Item {
    id: row

    property rect slot
    property int rowIndex: 0
    property bool lifted: false
    property real liftAmount: lifted ? 1 : 0
    property real scaleTo: 1
    property point shift: Qt.point(0, 0)

    x: slot.x + shift.x
    y: slot.y + shift.y
    width: slot.width
    height: slot.height
    scale: scaleTo

    SoftShadow {
        anchors.fill: parent
        visible: row.liftAmount > 0
        opacity: row.liftAmount
        cornerRadius: 6
        blurRadius: 7
        offsetY: 6
        strength: 0.25
    }
    Rectangle {
        anchors.fill: parent
        visible: row.liftAmount > 0
        opacity: row.liftAmount
        radius: 6
        color: Theme.field
    }
    Row {
        x: 6
        height: parent.height
        spacing: 6
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 7
            height: 7
            radius: 3.5
            color: Theme.foreground
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 3
            Rectangle {
                width: FirstRunKit.titleBar(row.slot.width, row.rowIndex)
                height: 5
                radius: 2.5
                color: DemoKit.alpha(Theme.foreground, 0.55)
            }
            Rectangle {
                width: FirstRunKit.subtitleBar(row.slot.width, row.rowIndex)
                height: 4
                radius: 2
                color: DemoKit.alpha(Theme.foreground, 0.25)
            }
        }
    }
}
