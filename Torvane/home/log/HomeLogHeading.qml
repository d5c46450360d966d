import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Home

// A heading of the log: its title, its detail line, and the day arrows with the day picker for
// a day heading (or "Back to Home" in the saved and scheduled lists). Pinned at the top of the
// list while its group scrolls, over the window's backdrop.
Item {
    id: heading

    required property HomeLog log
    property string entryId
    property string title
    property string detail
    property bool hasDay: false
    property date day
    property bool hasPrevious: false
    property bool hasNext: false
    property bool showsBackToHome: false
    property real zoom: 1
    property var cell: null

    implicitHeight: Math.max(28 * zoom, content.implicitHeight) + 12 * zoom + 14 * zoom

    Rectangle {
        anchors.fill: parent
        visible: heading.cell !== null && heading.cell.isPinned
        color: Theme.background
    }
    RowLayout {
        id: content
        x: 32 * heading.zoom
        width: parent.width - 64 * heading.zoom
        y: 12 * heading.zoom
        height: Math.max(28 * heading.zoom, implicitHeight)
        spacing: 10
        // In a narrow log (beside an open thread) the title gives way, cut with "…" down to a
        // few letters, so that the day arrows and the day picker stay inside the heading.
        Text {
            objectName: "homeLogHeadingTitle"
            Layout.fillWidth: heading.detail === ""
            Layout.maximumWidth: Math.ceil(implicitWidth)
            Layout.minimumWidth: Math.min(Math.ceil(implicitWidth), 60 * heading.zoom)
            elide: Text.ElideRight
            maximumLineCount: 1
            text: heading.title
            color: Theme.foreground
            font.family: Theme.fontFamily
            font.pixelSize: Theme.title2 * heading.zoom
            font.weight: Font.DemiBold
            textFormat: Text.PlainText
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            objectName: "homeLogHeadingDetail"
            visible: heading.detail !== ""
            Layout.fillWidth: true
            text: heading.detail
            color: Theme.secondary
            elide: Text.ElideRight
            maximumLineCount: 1
            font.family: Theme.fontFamily
            font.pixelSize: Theme.body * heading.zoom
            textFormat: Text.PlainText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            // Cut short, the whole detail shows under the pointer.
            ToolTip.visible: detailHover.hovered && truncated
            ToolTip.text: text
            ToolTip.delay: 600
            HoverHandler { id: detailHover }
        }
        Item { Layout.fillWidth: heading.detail === "" }
        Row {
            visible: heading.hasDay
            Layout.minimumWidth: implicitWidth
            spacing: 0
            Layout.rightMargin: -8.75 * heading.zoom
            HomeLogHeadingIcon {
                objectName: "homeLogPreviousDay"
                symbol: "chevron.left"
                text: "Previous day"
                tooltip: "Previous day"
                zoom: heading.zoom
                implicitWidth: 26 * heading.zoom
                implicitHeight: 26 * heading.zoom
                enabled: heading.hasPrevious
                onClicked: heading.log.previousDay(heading.entryId)
            }
            HomeLogDayPicker {
                day: heading.day
                today: heading.log.today
                zoom: heading.zoom
                onPicked: day => heading.log.pickDay(day)
            }
            HomeLogHeadingIcon {
                objectName: "homeLogNextDay"
                symbol: "chevron.right"
                text: "Next day"
                tooltip: "Next day"
                zoom: heading.zoom
                implicitWidth: 26 * heading.zoom
                implicitHeight: 26 * heading.zoom
                enabled: heading.hasNext
                onClicked: heading.log.nextDay(heading.entryId)
            }
        }
        // Made only in the saved and scheduled lists, where it shows: the log of all chats has
        // a heading for every day, and none of them makes the button.
        Loader {
            active: !heading.hasDay && heading.showsBackToHome
            visible: active
            Layout.rightMargin: -8 * heading.zoom
            sourceComponent: Button {
                objectName: "homeLogBackToHome"
                text: "Back to Home"
                flat: true
                icon.name: "go-previous"
                Accessible.onPressAction: clicked()
                onClicked: heading.log.backToHome()
            }
        }
    }
}
