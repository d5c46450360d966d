import QtQuick
import Torvane.Kit

// The thin segmented bar over the four setup steps: `count` capsules 4 points high and 6 apart
// in a row 240 points wide, those up to the current step's filled with the accent colour. Read
// as one element, "Step N of 4".
Row {
    id: bar

    // The current step's place, from 0.
    property int current: 0
    property int count: 4

    objectName: "setupProgress"
    width: 240
    height: 4
    spacing: 6
    Accessible.role: Accessible.ProgressBar
    Accessible.name: "Step " + (current + 1) + " of " + count

    Repeater {
        model: bar.count
        Rectangle {
            required property int index
            width: (bar.width - bar.spacing * (bar.count - 1)) / bar.count
            height: 4
            radius: 2
            color: index <= bar.current ? Theme.accent : Theme.separator
            Accessible.ignored: true
            Behavior on color {
                enabled: !MotionPreference.reduceMotion
                ColorAnimation { duration: 300; easing.type: Easing.InOutQuad }
            }
        }
    }
}
