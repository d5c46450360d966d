import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Home

// Under a succeeded run: "Useful?" with a thumb up and a thumb down that rate the run, a
// feedback button about the run, and how much time it saved (under the rating when the row
// does not fit). A failed rating shows under the row and lets the thumbs be clicked again.
ColumnLayout {
    id: footer

    property var runState: null
    property real zoom: 1

    objectName: "runFooter"
    spacing: 6

    GridLayout {
        id: rows
        Layout.fillWidth: true
        // Stacked, its parts alone would cap its width and keep it stacked at any width.
        Layout.maximumWidth: Number.POSITIVE_INFINITY
        Layout.topMargin: 4
        // Side by side while both fit, else the time saved under the rating.
        columns: rating.implicitWidth + 8 + saved.implicitWidth <= footer.width ? 3 : 1
        columnSpacing: 0
        rowSpacing: 6
        RowLayout {
            id: rating
            spacing: 8
            Label {
                textFormat: Text.PlainText
                text: "Useful?"
                color: Theme.secondary
                font.pixelSize: Theme.callout * footer.zoom
            }
            Repeater {
                model: [
                    { "useful": true, "name": "Useful result", "symbol": "hand.thumbsup" },
                    { "useful": false, "name": "Not useful", "symbol": "hand.thumbsdown" }
                ]
                delegate: AbstractButton {
                    id: thumb
                    required property var modelData
                    readonly property bool selected: footer.runState
                        && footer.runState.useful === (modelData.useful ? 1 : 0)
                    objectName: modelData.useful ? "thumbUp" : "thumbDown"
                    enabled: footer.runState && !footer.runState.isSaving
                    implicitWidth: 22 * footer.zoom
                    implicitHeight: 22 * footer.zoom
                    text: modelData.name
                    Accessible.role: Accessible.Button
                    Accessible.name: text
                    Accessible.onPressAction: if (enabled) clicked()
                    background: null
                    contentItem: SymbolImage {
                        name: thumb.modelData.symbol + (thumb.selected ? ".fill" : "")
                        pointSize: Theme.callout * footer.zoom
                        color: thumb.selected ? Theme.accent : Theme.secondary
                        opacity: thumb.enabled ? 1 : 0.4
                    }
                    onClicked: footer.runState.rate(modelData.useful)
                    // Checked by the rating alone, so that the bus hears which is chosen.
                    BoundCheck {
                        button: thumb
                        checked: thumb.selected
                    }
                    HoverHandler { cursorShape: Qt.PointingHandCursor }
                    ToolTip.visible: hovered
                    ToolTip.text: text
                }
            }
            AbstractButton {
                objectName: "runFeedback"
                implicitWidth: 22 * footer.zoom
                implicitHeight: 22 * footer.zoom
                text: "Send feedback about this run"
                Accessible.role: Accessible.Button
                Accessible.name: text
                Accessible.onPressAction: clicked()
                background: null
                contentItem: SymbolImage {
                    name: "exclamationmark.bubble"
                    pointSize: Theme.callout * footer.zoom
                    color: Theme.secondary
                }
                onClicked: footer.runState.sendFeedback()
                HoverHandler { cursorShape: Qt.PointingHandCursor }
                ToolTip.visible: hovered
                ToolTip.text: "Send feedback"
            }
        }
        Item {
            visible: rows.columns === 3
            Layout.fillWidth: true
            Layout.minimumWidth: 8
        }
        Label {
            id: saved
            objectName: "timeSaved"
            textFormat: Text.PlainText
            visible: footer.runState && footer.runState.timeSaved !== ""
            text: footer.runState ? footer.runState.timeSaved : ""
            color: Theme.secondary
            font.pixelSize: Theme.callout * footer.zoom
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    InlineError {
        objectName: "ratingError"
        visible: footer.runState && footer.runState.ratingError !== ""
        Layout.fillWidth: true
        text: footer.runState ? footer.runState.ratingError : ""
        zoom: footer.zoom
        fileID: "Torvane/HomeRunFooter"
        line: 109
    }
}
