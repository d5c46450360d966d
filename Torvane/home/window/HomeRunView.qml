import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Runs
import Torvane.Kit
import Torvane.Chat
import Torvane.Home

// One part of an agent run inside a thread: its progress with its steps and, while it works, the
// stop control; under its last part how it ended: the failure or stop line, the text it produced, an
// error note, the open-result button and, once it succeeded, the rating footer.
ColumnLayout {
    id: view

    property var model: null
    property BrowserModel browser: null
    property string itemID
    property string executionID
    property string ending
    property bool isLastPart: true
    // The update ids that bound this part's share of the run's steps.
    property string after
    property string until
    // A new value opens the step list.
    property string expansionRequest
    property real zoom: 1
    // The hosting list's state of the row, told before the steps open or close.
    property var cell: null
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

    ChatProgressView {
        objectName: "runProgress"
        // Its own `run` is the progress; the run's state is the view's.
        visible: view.runState.found
        Layout.fillWidth: true
        chats: view.runState.chats
        chatID: view.runState.chatID
        run: view.runState.progress
        isEarlierWork: view.runState.isEarlierWork
        isStoppingExecution: view.runState.isStopping
        after: view.after
        until: view.until
        expansionRequest: view.expansionRequest
        cell: view.cell
        zoom: view.zoom
        onStopExecution: view.runState.stop()
    }
    InlineError {
        objectName: "runFailure"
        visible: run.outcome === "failure"
        Layout.fillWidth: true
        text: run.outcomeText
        style: Theme.body
        zoom: view.zoom
        fileID: "Torvane/HomeRunView"
        line: 60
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
        line: 97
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
