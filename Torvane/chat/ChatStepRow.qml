import QtQuick
import QtQuick.Controls
import Torvane.Kit
import Torvane.Chat

// One step row of a turn: the step's icon, its one-line text, "×" and the count when it gathers
// several steps, the working mark while it is the pinned current step, and the error mark when
// it failed. One accessible element for the whole line.
Row {
    id: root

    // {rowId, text, isCommentary, failed, count, icon, app}
    property var step: ({})
    property bool pinned: false
    property real zoom: 1
    property real textWidth: 300

    readonly property int count: step.count || 0
    readonly property real pixelSize: Theme.body * zoom

    height: 18 * zoom
    spacing: 4
    leftPadding: 8
    Accessible.role: Accessible.StaticText
    Accessible.name: step.text + (count >= 2 ? " ×" + count : "") + (pinned ? ", working" : "")
        + (step.failed ? ", failed" : "")

    ChatActivityIcon {
        anchors.verticalCenter: parent.verticalCenter
        symbol: root.step.icon || ""
        app: root.step.app || ""
        zoom: root.zoom
    }
    Row {
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        Text {
            objectName: "stepText"
            text: root.step.text || ""
            width: Math.min(implicitWidth, root.textWidth)
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
            color: Theme.secondary
            font.family: Theme.fontFamily
            font.pixelSize: root.pixelSize
            Accessible.ignored: true
            // A step cut short is shown whole under the pointer, as the line's name reads it.
            ToolTip.visible: stepPointer.containsMouse && truncated
            ToolTip.text: text
            ToolTip.delay: 600
            // Not a HoverHandler, which this Qt keeps on a list while the pointer rests (see
            // MessageRowHoverTracking).
            MouseArea {
                id: stepPointer
                anchors.fill: parent
                hoverEnabled: true
                acceptedButtons: Qt.NoButton
            }
        }
        Text {
            objectName: "stepCount"
            textFormat: Text.PlainText
            visible: root.count >= 2
            text: "×" + root.count
            color: Theme.secondary
            font.family: Theme.fontFamily
            font.pixelSize: root.pixelSize
            font.weight: Font.Medium
            Accessible.ignored: true
        }
        BusyIndicator {
            objectName: "stepWorking"
            visible: root.pinned
            running: visible
            width: 12 * root.zoom
            height: 12 * root.zoom
            Accessible.name: "Working"
        }
        SymbolImage {
            objectName: "stepFailed"
            visible: !!root.step.failed
            name: "exclamationmark.circle"
            color: Theme.errorText
            pointSize: 11 * root.zoom
            Accessible.ignored: true
        }
    }
}
