import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Runs
import Torvane.Messages
import Torvane.Home

// One part of an agent run inside a thread: while it works, its progress line and the stop
// control; under its last part how it ended: the failure or stop line, the text it produced, an
// error note, the open-result button and, once it succeeded, the rating footer.
ColumnLayout {
    id: view

    property var model: null
    property BrowserModel browser: null
    property string itemID
    property string executionID
    property string ending
    property bool isLastPart: true
    property real zoom: 1
    readonly property alias runState: run

    objectName: "execution-activity"
    spacing: 9
    Accessible.role: Accessible.Grouping
    Accessible.name: "Run"

    HomeRunState {
        id: run
        model: view.model
        browser: view.browser
        itemID: view.itemID
        executionID: view.executionID
        ending: view.ending
        isLastPart: view.isLastPart
    }

    RowLayout {
        objectName: "runProgress"
        visible: run.found && run.outcome === "" && !run.showsFooter
        spacing: 8
        opacity: run.isEarlierWork ? 0.65 : 1
        Label {
            Layout.fillWidth: true
            text: run.found ? run.activityText : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.secondary
            font.pixelSize: Theme.body * view.zoom
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        HomeChatStopButton {
            visible: run.isActive
            isStopping: run.isStopping
            zoom: view.zoom
            onClicked: run.stop()
        }
    }
    InlineError {
        objectName: "runFailure"
        visible: run.outcome === "failure"
        Layout.fillWidth: true
        text: run.outcomeText
        style: Theme.body
        zoom: view.zoom
        fileID: "Torvane/HomeRunView"
        line: 64
    }
    RowLayout {
        objectName: "runStopped"
        visible: run.outcome === "stopped"
        spacing: 8
        SymbolImage {
            Layout.alignment: Qt.AlignTop
            name: "exclamationmark.circle"
            pointSize: Theme.body * view.zoom
            color: Theme.secondary
        }
        Label {
            Layout.fillWidth: true
            text: run.outcomeText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: Theme.body * view.zoom
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    HomeMessageText {
        objectName: "runResult"
        visible: run.resultText !== ""
        Layout.fillWidth: true
        markdown: run.resultText
        zoom: view.zoom
    }
    InlineError {
        objectName: "runError"
        visible: run.errorNote !== ""
        Layout.fillWidth: true
        text: run.errorNote
        style: Theme.body
        zoom: view.zoom
        fileID: "Torvane/HomeRunView"
        line: 101
    }
    HomeRunOpenResultButton {
        visible: run.showsOpenResult
        title: run.openResultTitle
        isOpening: run.isOpening
        zoom: view.zoom
        onClicked: run.openResult()
    }
    HomeRunFooter {
        visible: run.showsFooter
        Layout.fillWidth: true
        runState: run
        zoom: view.zoom
    }
}
