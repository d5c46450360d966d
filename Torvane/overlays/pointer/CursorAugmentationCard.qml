import QtQuick
import Torvane.Overlays

// The pointer's card in its panel: the detail card with the item's title and text, 30 in from
// the panel's edges, and its footer: the host's field (run with instructions, answer, reply), the
// turn-on row, or else the card's own result or suggestion row. Bound to the pointer card object,
// which builds this view again whenever what it shows changes; its controls call the newest
// callbacks the host handed over.
Item {
    id: root
    objectName: "cursorAugmentationCard"

    required property CursorAugmentationOverlay overlay
    readonly property real margin: 30
    readonly property real zoom: overlay.scale
    readonly property bool busy: overlay.suggestionAction === "checkingAccess"
                                 || overlay.suggestionAction === "executing"

    // Handed to the agent, the card collapses into the dock's dot at its run button.
    CollapsesIntoDot {
        id: collapsing
        objectName: "cursorCardCollapse"
        x: root.margin
        y: root.margin
        collapse: root.overlay.collapse
        cardID: root.overlay.actionID
        zoom: root.zoom

        InteractionDetailOverlay {
            id: card
            enabled: !root.overlay.disablesActions
            title: root.overlay.title
            text: root.overlay.text
            isTextSelectable: true
            zoom: root.zoom
            maximumContentHeight: 276.75 * root.zoom
            growsDownward: false
            errorMessage: root.overlay.errorMessage
            accessMessage: root.overlay.accessMessage
            accessAction: root.busy ? null : function() { root.overlay.accept() }
            isDraggable: true
            minimizeAction: function() { root.overlay.minimize() }
            environment: root.overlay.environment
            footer: root.overlay.footer === "run" ? runField
                  : root.overlay.footer === "answer" ? answerField
                  : root.overlay.footer === "reply" ? replyField
                  : root.overlay.footer === "turnOn" ? turnOnRow
                  : root.overlay.isExecutionNotice ? resultRow
                  : suggestionRow
            onHeightReported: (height) => root.overlay.reportHeight(height)
        }
    }

    // The footers; the card takes the one it shows into its footer slot.
    Item {
        visible: false

        SuggestionOverlayActions {
            id: suggestionRow
            suggestionAction: root.overlay.suggestionAction
            acceptAction: function() { root.overlay.accept() }
            openChatAction: root.overlay.opensChat ? function() { root.overlay.openChat() } : null
        }
        ResultOverlayActions {
            id: resultRow
            openThreadAction: root.overlay.opensChat ? function() { root.overlay.openChat() }
                                                     : null
            openResultAction: root.overlay.opensResult ? function() { root.overlay.openResult() }
                                                       : null
        }
        TurnOnOverlayActions {
            id: turnOnRow
            turnOnAction: function() { root.overlay.runTurnOn() }
        }
        Loader {
            id: runLoader
            active: root.overlay.footer === "run"
            sourceComponent: SuggestionOverlayInput {
                home: root.overlay.home
                suggestion: root.overlay.footerRecord
                // While its access is still to come: only the link to its thread.
                resultActions: Component {
                    ResultOverlayActions {
                        environment: root.overlay.environment
                        zoom: root.zoom
                        openThreadAction: function() { root.overlay.openThread() }
                    }
                }
                onOpenThread: root.overlay.openThread()
                onSubmitted: root.overlay.submitted()
            }
        }
        Loader {
            id: answerLoader
            active: root.overlay.footer === "answer"
            sourceComponent: ExecutionOverlayInput {
                executions: root.overlay.home.executions
                chatId: root.overlay.footerChatID
                request: root.overlay.footerRecord
                onOpenThread: root.overlay.openThread()
                onSubmitted: root.overlay.submitted()
            }
        }
        Loader {
            id: replyLoader
            active: root.overlay.footer === "reply"
            sourceComponent: ReplyOverlayInput {
                home: root.overlay.home
                itemId: root.overlay.footerItemID
                presentedIn: "cursor"
                hasOpenResult: root.overlay.footerOpensResult
                onOpenThread: root.overlay.openThread()
                onOpenResult: root.overlay.openFooterResult()
                onSubmitted: root.overlay.submitted()
            }
        }
    }
    readonly property Item runField: runLoader.item
    readonly property Item answerField: answerLoader.item
    readonly property Item replyField: replyLoader.item
}
