import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Runs

// The answers of a run's question with two or more of them, at the foot of its overlay card:
// each offered answer as a chip (or, when one is too wide, every answer as a row), a note that
// may go with a chip's answer, the user's own words under "Something else…", and the card's
// trailing controls ("Open tab", then the stop button or the card's dismiss button). What it
// decides and sends is ExecutionOptionsInputState's; lengths scale with `zoom`.
ColumnLayout {
    id: input
    objectName: "executionOptionsInput"
    required property var options
    property bool hasStop: false
    property bool isStopping: false
    property bool hasOpenResult: false
    property string dismissLabel
    property real zoom: 1
    property bool reduceMotion: false
    // Where answers go when the state's onSubmit is not set from C++.
    property ExecutionsModel executions
    property var request
    property string chatId
    property string presentedIn
    readonly property ExecutionOptionsInputState inputState: optionsState
    signal stopRequested()
    signal openResultRequested()
    signal dismissRequested()

    spacing: 6 * zoom
    Accessible.role: Accessible.Grouping
    Accessible.name: "Answers"

    ExecutionOptionsInputState {
        id: optionsState
        options: input.options
        zoom: input.zoom
        font.pointSize: 13
        font.weight: Font.DemiBold
        hasStop: input.hasStop
        isStopping: input.isStopping
        hasOpenResult: input.hasOpenResult
        dismissLabel: input.dismissLabel
        executions: input.executions
        request: input.request ? input.request : ({})
        chatId: input.chatId
        presentedIn: input.presentedIn
        onStopRequested: input.stopRequested()
        onOpenResultRequested: input.openResultRequested()
        onDismissRequested: input.dismissRequested()
    }
    Component.onDestruction: optionsState.left()
    onWidthChanged: optionsState.rowWidth = width - 12 * zoom

    Repeater {
        model: optionsState.options
        delegate: OptionButton {
            required property string modelData
            Layout.fillWidth: true
            Layout.leftMargin: 6 * input.zoom
            Layout.rightMargin: 6 * input.zoom
            inputState: optionsState
            label: modelData
            placeholder: "Any more context?"
            isRow: optionsState.usesRows
            zoom: input.zoom
            reduceMotion: input.reduceMotion
        }
    }

    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 6 * input.zoom
        Layout.rightMargin: 6 * input.zoom
        Layout.bottomMargin: 2 * input.zoom
        spacing: 6 * input.zoom
        OptionButton {
            Layout.fillWidth: true
            inputState: optionsState
            own: true
            placeholder: "Something else\u2026"
            alwaysExpanded: true
            zoom: input.zoom
            reduceMotion: input.reduceMotion
        }
        RowLayout {
            objectName: "executionOptionsControls"
            visible: input.hasOpenResult || input.hasStop || input.dismissLabel !== ""
            spacing: 2 * input.zoom
            ToolButton {
                objectName: "executionOptionsOpenTab"
                visible: input.hasOpenResult
                text: "\u2197"
                font.pixelSize: 13 * input.zoom * 1.0625
                Accessible.name: "Open tab"
                Accessible.onPressAction: clicked()
                ToolTip.visible: hovered
                ToolTip.text: "Open tab"
                onClicked: optionsState.openResult()
            }
            ToolButton {
                objectName: "overlay-stop"
                visible: input.hasStop
                enabled: !input.isStopping
                text: "\u25a0"
                font.pixelSize: 13 * input.zoom * 1.0625
                Accessible.name: input.isStopping ? "Stopping" : "Stop"
                Accessible.onPressAction: if (enabled) clicked()
                ToolTip.visible: hovered
                ToolTip.text: input.isStopping ? "Stopping\u2026" : "Stop"
                onClicked: optionsState.stop()
            }
            ToolButton {
                objectName: "overlay-dismiss"
                visible: !input.hasStop && input.dismissLabel !== ""
                text: "\u2715"
                font.pixelSize: 13 * input.zoom * 1.0625
                Accessible.name: input.dismissLabel
                Accessible.onPressAction: clicked()
                ToolTip.visible: hovered
                ToolTip.text: input.dismissLabel
                onClicked: optionsState.dismiss()
            }
        }
    }
}
