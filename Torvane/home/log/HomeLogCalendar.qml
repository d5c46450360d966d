import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Home

// The month calendar of the day picker, at the Home's actual size: the month and its arrows
// (never past the current month), the week-day row, the days (those after today faint and not
// pressable, today in the accent colour, the shown day white on an accent circle) and "Today".
ColumnLayout {
    id: calendar

    property date selected
    property date today
    signal pick(date day)

    spacing: 8
    HomeLogCalendarModel {
        id: days
        selected: calendar.selected
        today: calendar.today
    }

    RowLayout {
        spacing: 2
        Text {
            objectName: "homeLogCalendarMonth"
            textFormat: Text.PlainText
            Layout.leftMargin: 6
            text: days.monthTitle
            color: Theme.foreground
            font.family: Theme.fontFamily
            font.pixelSize: Theme.headline
            font.weight: Font.DemiBold
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Item { Layout.fillWidth: true }
        HomeLogHeadingIcon {
            objectName: "homeLogPreviousMonth"
            symbol: "chevron.left"
            text: "Previous month"
            implicitWidth: 24
            implicitHeight: 24
            onClicked: days.shift(-1)
        }
        HomeLogHeadingIcon {
            objectName: "homeLogNextMonth"
            symbol: "chevron.right"
            text: "Next month"
            implicitWidth: 24
            implicitHeight: 24
            enabled: days.canGoNext
            onClicked: days.shift(1)
        }
    }

    GridLayout {
        columns: 7
        columnSpacing: 0
        rowSpacing: 2
        Repeater {
            model: days.weekdaySymbols
            delegate: Text {
                textFormat: Text.PlainText
                required property string modelData
                Layout.preferredWidth: 32
                Layout.preferredHeight: 20
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: modelData
                color: Theme.tertiary
                font.family: Theme.fontFamily
                font.pixelSize: Theme.caption
                font.weight: Font.Medium
                Accessible.ignored: true
            }
        }
        Repeater {
            model: days.weeks.reduce((all, week) => all.concat(week), [])
            delegate: Item {
                id: cell
                required property var modelData
                readonly property bool isDay: modelData !== null && modelData !== undefined
                readonly property bool isSelected: isDay && sameDay(modelData, days.selected)
                readonly property bool isToday: isDay && sameDay(modelData, days.today)
                readonly property bool isFuture: isDay && days.isFuture(modelData)
                function sameDay(a, b) {
                    return a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth()
                        && a.getDate() === b.getDate()
                }
                Layout.preferredWidth: 32
                Layout.preferredHeight: 32
                AbstractButton {
                    id: dayButton
                    visible: cell.isDay
                    objectName: cell.isDay ? "homeLogDay-" + cell.modelData.getDate() : ""
                    anchors.fill: parent
                    enabled: !cell.isFuture
                    hoverEnabled: true
                    text: cell.isDay ? days.accessibleDate(cell.modelData) : ""
                    Accessible.role: Accessible.Button
                    Accessible.name: text
                    Accessible.onPressAction: if (enabled) dayButton.clicked()
                    onClicked: calendar.pick(cell.modelData)
                    background: Rectangle {
                        anchors.centerIn: parent
                        width: 30
                        height: 30
                        radius: 15
                        color: cell.isSelected ? Theme.accent : Theme.foreground
                        opacity: cell.isSelected ? 1
                               : dayButton.hovered && !cell.isFuture ? 0.1 : 0
                    }
                    contentItem: ControlText {
                        text: cell.isDay ? cell.modelData.getDate() : ""
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.body
                        font.weight: cell.isSelected || cell.isToday ? Font.DemiBold : Font.Normal
                        color: cell.isSelected ? "white"
                             : cell.isToday ? Theme.accent
                             : cell.isFuture ? Theme.tertiary : Theme.foreground
                        opacity: cell.isFuture && !cell.isSelected ? 0.5 : 1
                        elide: Text.ElideNone
                    }
                }
            }
        }
    }

    Rectangle {
        Layout.fillWidth: true
        Layout.topMargin: 2
        Layout.bottomMargin: 2
        implicitHeight: 1
        color: Theme.separator
    }

    Button {
        objectName: "homeLogToday"
        text: "Today"
        flat: true
        enabled: days.todayEnabled
        font.family: Theme.fontFamily
        font.pixelSize: Theme.callout
        font.weight: Font.Medium
        Accessible.onPressAction: if (enabled) clicked()
        onClicked: calendar.pick(calendar.today)
    }
}
