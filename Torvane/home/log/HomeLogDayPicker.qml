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
    // Made when the calendar first opens: every heading has a picker, few open it. Then kept.
    readonly property Popup popup: popupSlot.item
    readonly property bool opened: popup !== null && popup.opened
    ToolTip.visible: hovered && !opened
    ToolTip.text: "Pick a day"
    onClicked: {
        if (opened) {
            popup.close()
        } else {
            popupSlot.active = true
            popup.open()
        }
    }

    HomeLogCalendarModel { id: labelModel }
    background: HomeLogHeadingLabel { isActive: picker.opened }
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

    Loader {
        id: popupSlot
        active: false
        // No place in the row: the popup shows under the picker.
        visible: false
        sourceComponent: Popup {
            id: popup
            objectName: "homeLogCalendarPopup"
            parent: picker
            y: picker.height + 4
            x: (picker.width - width) / 2
            padding: 12
            background: Rectangle {
                color: Theme.controlBackground
                radius: Theme.radiusCard
                border.color: Theme.separator
            }
            // Named by its file, the calendar's type is read when it first shows rather than with
            // the Home.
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
}
