import QtQuick
import Torvane.Kit
import Torvane.Runs
import Torvane.Overlays

// The row of a card about a run's question: the access button, the answer's error line, and the
// answer: the offered answers as choices, or the action bar as an answer box whose draft the runs
// model keeps. The run's stop button and its browser tab ("Open tab") go with either. A new
// question starts a fresh row.
Item {
    id: input

    required property ExecutionsModel executions
    property BrowserModel browser: null
    property string chatId
    // The question's record.
    property var request
    property bool hasStop: false
    property bool isStopping: false
    property OverlayEnvironment environment: null
    property real zoom: 1
    readonly property ExecutionOverlayInputState inputState: inputModel
        readonly property Item bar: keyed.count > 0 ? keyed.itemAt(0).bar : null

    signal stop()
    signal openThread()
    signal submitted()

    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight

    ExecutionOverlayInputState {
        id: inputModel
        executions: input.executions
        browser: input.browser
        chatId: input.chatId
        request: input.request ? input.request : ({})
        environment: input.environment
        onSubmitted: input.submitted()
    }

    Column {
        id: column
        width: input.width

        Repeater {
            id: keyed
            model: inputModel.requestId !== "" ? [inputModel.requestId] : []
            delegate: Column {
                id: stack
                readonly property Item bar: box.item && inputModel.form !== "choices" ? box.item : null
                width: column.width
                spacing: 8 * input.zoom

                ExecutionAccessButton {
                    x: 8.5 * input.zoom
                    width: Math.min(implicitWidth, stack.width - 17 * input.zoom)
                    title: inputModel.accessTitle
                    busy: inputModel.requestingAccess
                    onActivated: inputModel.requestAccess()
                }
                InlineError {
                    objectName: "executionOverlayError"
                    visible: inputModel.answerError !== ""
                    x: 8.5 * input.zoom
                    width: stack.width - 17 * input.zoom
                    text: inputModel.answerError
                    fontSize: OverlayCards.captionFont(input.zoom, OverlayTypography.revision)
                                  .pixelSize
                    fileID: "Overlays/ExecutionOverlayInput.qml"
                    line: 58
                    feedbackChatID: input.chatId
                }
                Loader {
                    id: box
                    width: stack.width
                    sourceComponent: inputModel.form === "choices" ? choices : answerBox
                }
            }
        }
    }

    Component {
        id: choices
        ExecutionOptionsInput {
            options: inputModel.options
            hasStop: input.hasStop
            isStopping: input.isStopping
            hasOpenResult: inputModel.hasTab
            dismissLabel: input.environment ? input.environment.dismissalLabel : ""
            zoom: input.zoom
            chatId: input.chatId
            presentedIn: input.environment ? input.environment.presentedIn : ""
            executions: input.executions
            request: input.request
            Component.onCompleted: inputModel.attachOptions(inputState)
            onStopRequested: input.stop()
            onOpenResultRequested: inputModel.openTab()
            onDismissRequested: if (input.environment) input.environment.dismiss()
        }
    }
    Component {
        id: answerBox
        ExpandableOverlayActions {
            source: inputModel
            environment: input.environment
            zoom: input.zoom
            placeholder: inputModel.placeholder
            actionLabel: inputModel.actionLabel
            openLabel: "Open tab"
            allowsEmpty: true
            isEnabled: inputModel.isEnabled
            automaticallyExpanded: inputModel.automaticallyExpanded
            hasStop: input.hasStop
            isStopping: input.isStopping
            hasOpenResult: inputModel.hasTab
            submitAction: "answer"
            onStop: input.stop()
            onOpenThread: input.openThread()
            onOpenResult: inputModel.openTab()
        }
    }
}
