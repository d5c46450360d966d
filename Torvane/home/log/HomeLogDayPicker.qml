import QtQuick
import QtQuick.Controls
import Torvane.Kit
import Torvane.Home

// The day picker between a heading's day arrows: a capsule with the shown day's date that opens
// the month calendar; picking a day closes it and hands the day on.
AbstractButton {
    id: picker

    property date day
    property date today
    property real zoom: 1
    signal picked(date day)

    objectName: "homeLogDayPicker"
    text: "Log date"
    hoverEnabled: true
    implicitHeight: 26 * zoom
    implicitWidth: label.implicitWidth + 16
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: picker.clicked()
    ToolTip.visible: hovered && !popup.opened
    ToolTip.text: "Pick a day"
    onClicked: popup.opened ? popup.close() : popup.open()

    HomeLogCalendarModel { id: labelModel }
    background: HomeLogHeadingLabel { isActive: popup.opened }
    contentItem: ControlText {
        id: label
        text: labelModel.pickerLabel(picker.day)
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: picker.enabled ? Theme.foreground : Theme.tertiary
        font.family: Theme.fontFamily
        font.pixelSize: Theme.body * picker.zoom
        font.weight: Font.Medium
        elide: Text.ElideNone
    }

    Popup {
        id: popup
        objectName: "homeLogCalendarPopup"
        y: picker.height + 4
        x: (picker.width - width) / 2
        padding: 12
        background: Rectangle {
            color: Theme.controlBackground
            radius: Theme.radiusCard
            border.color: Theme.separator
        }
        // Made when the popup first opens: every heading has a picker, few open it. Named by its
        // file, its type (and the calendar's) is read then too rather than with the Home.
        contentItem: Loader {
            id: calendar
            active: popup.visible || item !== null
            source: "HomeLogCalendar.qml"
            onLoaded: {
                item.selected = Qt.binding(() => picker.day)
                item.today = Qt.binding(() => picker.today)
            }
            Connections {
                target: calendar.item
                function onPick(day) {
                    popup.close()
                    picker.picked(day)
                }
            }
        }
    }
}
