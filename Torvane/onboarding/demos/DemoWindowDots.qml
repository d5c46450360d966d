import QtQuick
import Torvane.Kit

// A window's three dots: red, orange and green, 7 across and 5 apart, a little faded.
Row {
    spacing: 5
    Repeater {
        model: [Theme.red, Theme.orange, Theme.green]
        Rectangle {
            width: 7
            height: 7
            radius: 3.5
            color: modelData
            opacity: 0.8
        }
    }
}
