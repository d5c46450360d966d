import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Chat
import Torvane.Runs
import Torvane.Home
import Torvane.Overlays

// The action area of a Home item's detail card: the control that fits the item (the run's answer
// box, the steering bar, the suggestion's input, or the reply box or result row), and under it
// the access row of a suggestion that still needs access. While that row shows in place of the
// suggestion's input, it holds the dismiss button itself and the control above gets none.
Column {
    id: area
    objectName: "homeItemDetailActions"

    required property HomeItemDetailState detail
    property var browser: null
    property OverlayEnvironment environment: null
    property real zoom: 1
    readonly property var sizes: HomeFonts.cardSizes(zoom)
    // What the controls see: the card's environment, or the same without its dismissal.
    readonly property OverlayEnvironment inner: detail.innerDismissal ? environment : bare

    spacing: 8 * zoom

    OverlayEnvironment {
        id: bare
        chatID: area.environment ? area.environment.chatID : ""
        presentedIn: area.environment ? area.environment.presentedIn : ""
        surface: area.environment ? area.environment.surface : "overlay"
        // Its errors still show in the card's error line.
        onInputErrorReported: message => {
            if (area.environment)
                area.environment.reportInputError(message)
        }
    }

    Loader {
        id: main
        objectName: "homeItemMainControl"
        width: area.width
        active: area.detail.hasItem && area.detail.mainControl !== "none"
        sourceComponent: area.detail.mainControl === "answerInput" ? answer
                       : area.detail.mainControl === "steer" ? steering
                       : area.detail.mainControl === "runSuggestion" ? suggestion
                       : area.detail.chatID !== "" ? reply : result
    }

    Component {
        id: answer
        ExecutionOverlayInput {
            objectName: "homeItemAnswer"
            executions: area.detail.executions
            browser: area.browser
            chatId: area.detail.chatID
            request: area.detail.inputRequest
            hasStop: true
            isStopping: area.detail.isStopping
            environment: area.inner
            zoom: area.zoom
            onStop: area.detail.stop()
            onOpenThread: area.detail.openChat()
        }
    }
    Component {
        id: steering
        ExpandableOverlayActions {
            objectName: "homeItemSteering"
            source: area.detail.steering
            environment: area.inner
            zoom: area.zoom
            placeholder: "Steer this\u2026"
            actionLabel: "Send direction"
            allowsEmpty: false
            isEnabled: !area.detail.isStopping
            isBusy: false
            automaticallyExpanded: true
            hasStop: true
            isStopping: area.detail.isStopping
            hasOpenResult: false
            openLabel: "Open result"
            submitAction: "steer"
            onStop: area.detail.stop()
            onOpenThread: area.detail.openChat()
        }
    }
    Component {
        id: suggestion
        SuggestionOverlayInput {
            objectName: "homeItemSuggestion"
            home: area.detail.home
            suggestion: area.detail.suggestion
            environment: area.inner
            zoom: area.zoom
            onOpenThread: area.detail.openChat()
            onSubmitted: area.detail.suggestionSubmitted()
        }
    }
    Component {
        id: reply
        ReplyOverlayInput {
            objectName: "homeItemReply"
            home: area.detail.home
            itemId: area.detail.itemID
            presentedIn: "pill"
            hasOpenResult: area.detail.canOpenResult
            environment: area.inner
            zoom: area.zoom
            onOpenThread: area.detail.openChat()
            onOpenResult: area.detail.openResult()
        }
    }
    Component {
        id: result
        // No chat, so no run can match: the thread only, never a result.
        ResultOverlayActions {
            objectName: "homeItemResult"
            environment: area.inner
            zoom: area.zoom
            openThreadAction: () => area.detail.openChat()
            openResultAction: null
        }
    }

    // The access a suggestion still needs: open its thread, ask for the access, dismiss it.
    Item {
        id: accessRow
        objectName: "homeItemAccessRow"
        visible: area.detail.showsAccessRow
        width: area.width
        implicitHeight: visible ? accessButton.implicitHeight + 12 * area.zoom : 0
        height: implicitHeight

        RowLayout {
            anchors.fill: parent
            anchors.margins: 6 * area.zoom
            spacing: 6 * area.zoom

            MessageToolbar {
                visible: area.detail.accessRowOpensThread
                toolbarScale: area.zoom * 1.0625
                MessageToolbarButton {
                    objectName: "homeItemAccessOpenThread"
                    text: "Open thread"
                    systemName: "bubble.left"
                    tooltip: text
                    tooltipOpensRight: true
                    pointSize: 13
                    toolbarScale: area.zoom * 1.0625
                    onClicked: area.detail.openThreadFromAccessRow()
                }
            }
            Item { Layout.fillWidth: true }
            AbstractButton {
                id: accessButton
                objectName: "homeItemAccessButton"
                text: area.detail.accessMessage
                enabled: !area.detail.accessBusy
                hoverEnabled: true
                focusPolicy: Qt.StrongFocus
                leftPadding: 12 * area.zoom
                rightPadding: 12 * area.zoom
                topPadding: 0
                bottomPadding: 0
                implicitHeight: 36 * 1.0625 * area.zoom
                implicitWidth: Math.min(area.width - 12 * area.zoom,
                                        implicitContentWidth + leftPadding + rightPadding)
                opacity: !enabled ? 0.5 : pressed ? 0.65 : 1
                Accessible.role: Accessible.Button
                Accessible.name: text
                Accessible.onPressAction: if (enabled) clicked()
                onClicked: area.detail.requestAccess()
                HoverHandler { cursorShape: Qt.PointingHandCursor }
                background: Rectangle {
                    radius: height / 2
                    color: Qt.rgba(Theme.foreground.r, Theme.foreground.g, Theme.foreground.b,
                                   accessButton.enabled && accessButton.hovered ? 0.1 : 0)
                    Behavior on color {
                        enabled: !MotionPreference.reduceMotion
                        ColorAnimation { duration: 120; easing.type: Easing.OutQuad }
                    }
                }
                contentItem: Row {
                    spacing: 4 * area.zoom
                    SymbolImage {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "key.fill"
                        pointSize: accessLabel.font.pixelSize
                        color: Theme.orange
                    }
                    Text {
                        id: accessLabel
                        anchors.verticalCenter: parent.verticalCenter
                        text: accessButton.text
                        textFormat: Text.PlainText
                        color: Theme.orange
                        font: OverlayCards.accessFont(area.zoom, OverlayTypography.revision)
                        elide: Text.ElideNone
                        // One line; the text shrinks to 0.8 of its size before it is cut.
                        maximumLineCount: 1
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: Math.round(font.pixelSize * 0.8)
                        width: Math.min(implicitWidth, area.width - 60 * area.zoom)
                        Accessible.ignored: true
                    }
                }
            }
            Item { Layout.fillWidth: true }
            OverlayDismissButton {
                visible: area.environment !== null && area.environment.hasDismissal
                environment: area.environment
                toolbarScale: area.zoom * 1.0625
            }
        }
    }
}
