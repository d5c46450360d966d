import QtQuick
import QtQuick.Controls
import Torvane.Kit
import Torvane.Overlays
import Torvane.Onboarding.Anchors

// The action bar at the foot of an overlay card: the round "Open thread" button at the leading
// edge and, at the trailing edge, the bar of icon buttons that widens into the growing field
// while it is hovered, focused or holds text. What it shows and does is
// ExpandableOverlayActionsState's; the text belongs to `source`, the card's context, dismissal
// and error line to its `environment`. Lengths are points × `zoom`.
Item {
    id: bar

    // The owner: its text, its submission and its rating (an OverlayActionSource).
    required property var source
    property OverlayEnvironment environment: null
    property real zoom: 1
    property string placeholder
    property string actionLabel
    property string openLabel: "Open result"
    property bool allowsEmpty: false
    property bool isEnabled: true
    property bool isBusy: false
    property bool automaticallyExpanded: false
    property bool hasStop: false
    property bool isStopping: false
    property bool hasOpenResult: false
    property string submitAction: "reply"
    // The walkthrough's mark of the proceed button (a FirstSuggestionTargets value), or
    // undefined for none.
    property var proceedAnchor: undefined
        readonly property ExpandableOverlayActionsState barState: actions
    readonly property alias editor: field.editor

    signal openThread()
    signal openResult()
    signal stop()

    implicitWidth: 328 * zoom + 12 * zoom
    implicitHeight: capsule.height + 2 * zoom
    Accessible.role: Accessible.Grouping
    Accessible.name: "Actions"

    ExpandableOverlayActionsState {
        id: actions
        source: bar.source
        environment: bar.environment
        zoom: bar.zoom
        placeholder: bar.placeholder
        actionLabel: bar.actionLabel
        openLabel: bar.openLabel
        allowsEmpty: bar.allowsEmpty
        isEnabled: bar.isEnabled
        isBusy: bar.isBusy
        automaticallyExpanded: bar.automaticallyExpanded
        hasStop: bar.hasStop
        isStopping: bar.isStopping
        hasOpenResult: bar.hasOpenResult
        submitAction: bar.submitAction
        onOpenThreadRequested: bar.openThread()
        onOpenResultRequested: bar.openResult()
        onStopRequested: bar.stop()
        onEditorFocusRequested: field.editor.forceActiveFocus()
        onEditorFocusReleased: if (field.editor.activeFocus) field.editor.focus = false
    }
    Component.onDestruction: actions.left()

    // The keyboard focus inside the bar, as the state follows it.
    function follow(target, has) {
        // The field gives its focus up while it is disabled for a submission; the bar keeps it.
        if (!has && actions.busy)
            return
        if (has)
            actions.focus = target
        else if (actions.focus === target)
            actions.focus = ""
    }

    Rectangle {
        id: capsule
        objectName: "overlayActionBar"
        anchors.right: parent.right
        anchors.rightMargin: 6 * bar.zoom
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 2 * bar.zoom
        width: actions.barWidth
        height: Math.max(36 * bar.zoom, content.implicitHeight + 8 * bar.zoom)
        radius: 20 * bar.zoom
        color: Theme.controlBackground
        border.width: 0.5
        border.color: Theme.separator
        clip: true
        Behavior on width {
            enabled: !MotionPreference.reduceMotion
            NumberAnimation { duration: 220; easing.type: Easing.OutCubic }
        }

        // The bar's buttons sit inside the tracker, so hovering them hovers the bar.
        MessageHoverTracking {
            onHoveredChanged: actions.barHovered = hovered

        Row {
            id: content
            anchors.verticalCenter: parent.verticalCenter
            x: (actions.showsEditor ? 29 + 4 : 4) * bar.zoom
            spacing: 0

            Item {
                id: fieldBox
                readonly property real shownWidth: capsule.width - (actions.showsEditor ? 33 : 4)
                                                   * bar.zoom - 4 * bar.zoom - trailing.width
                width: actions.showsEditor ? Math.max(0, shownWidth) : 0
                height: field.implicitHeight
                anchors.verticalCenter: parent.verticalCenter
                opacity: actions.showsEditor ? 1 : 0
                clip: true
                visible: width > 0

                OverlayTextEditor {
                    id: field
                    width: parent.width - 8 * bar.zoom
                    placeholder: bar.placeholder
                    text: actions.text
                    zoom: bar.zoom
                    enabled: !actions.busy
                    editor.Accessible.ignored: !actions.showsEditor
                    onEdited: (text) => actions.text = text
                    onReturnPressed: actions.submit("return")
                    onEscapePressed: actions.escape()
                    editor.onActiveFocusChanged: bar.follow("editor", editor.activeFocus)
                }
            }

            Row {
                id: trailing
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2 * bar.zoom

                Repeater {
                    model: actions.hasRating ? [true, false] : []
                    delegate: MessageToolbarButton {
                        id: rate
                        required property bool modelData
                        readonly property bool selected: actions.useful !== null
                                                         && actions.useful !== undefined
                                                         && actions.useful === modelData
                        objectName: modelData ? "overlay-rate-useful" : "overlay-rate-not-useful"
                        systemName: "hand.thumbs" + (modelData ? "up" : "down")
                                    + (selected ? ".fill" : "")
                        tooltip: modelData ? "Useful result" : "Not useful"
                        text: tooltip
                        toolbarScale: bar.zoom
                        enabled: !actions.isRating
                        onClicked: actions.rate(modelData)
                        // Checked by the rating alone, so that the bus hears which is chosen.
                        BoundCheck {
                            button: rate
                            checked: rate.selected
                        }
                    }
                }
                MessageToolbarButton {
                    objectName: "overlay-open-result"
                    visible: actions.hasOpenResult
                    systemName: "arrow.up.right"
                    tooltip: bar.openLabel
                    text: bar.openLabel
                    toolbarScale: bar.zoom
                    onActiveFocusChanged: bar.follow("result", activeFocus)
                    onClicked: actions.openResult()
                }
                Item {
                    visible: actions.showsProceed
                    width: 28 * bar.zoom
                    height: 28 * bar.zoom
                    FirstSuggestionAnchor {
                        target: bar.proceedAnchor
                    }
                    MessageToolbarButton {
                        id: proceed
                        objectName: "overlay-proceed"
                        anchors.fill: parent
                        visible: !actions.busy
                        systemName: "checkmark"
                        tooltip: bar.actionLabel
                        text: bar.actionLabel
                        toolbarScale: bar.zoom
                        enabled: bar.isEnabled && !actions.busy
                        onActiveFocusChanged: bar.follow("proceed", activeFocus)
                        onClicked: actions.submit("button")
                    }
                    BusyIndicator {
                        objectName: "overlay-proceed-busy"
                        anchors.fill: parent
                        visible: actions.busy
                        running: visible
                        padding: 4 * bar.zoom
                        Accessible.name: bar.actionLabel
                    }
                }
                MessageToolbarButton {
                    objectName: "overlay-stop"
                    visible: bar.hasStop
                    systemName: "stop.fill"
                    tooltip: bar.isStopping ? "Stopping\u2026" : "Stop"
                    text: bar.isStopping ? "Stopping" : "Stop"
                    toolbarScale: bar.zoom
                    enabled: !bar.isStopping
                    onActiveFocusChanged: bar.follow("stop", activeFocus)
                    onClicked: actions.stop()
                }
                OverlayDismissButton {
                    visible: actions.showsDismiss
                    environment: bar.environment
                    toolbarScale: bar.zoom
                }
            }
        }
        }
    }

    // The thread button, over the bar's leading end.
    Rectangle {
        id: threadCapsule
        anchors.left: parent.left
        anchors.leftMargin: 6 * bar.zoom
        anchors.verticalCenter: capsule.verticalCenter
        width: 36 * bar.zoom
        height: 36 * bar.zoom
        radius: height / 2
        color: Theme.controlBackground
        border.width: 0.5
        border.color: Theme.separator

        MessageHoverTracking {
            onHoveredChanged: actions.threadHovered = hovered

        MessageToolbarButton {
            objectName: "overlay-open-thread"
            anchors.centerIn: parent
            width: 28 * bar.zoom
            height: 28 * bar.zoom
            systemName: "bubble.left"
            tooltip: "Open thread"
            tooltipOpensRight: true
            text: "Open thread"
            toolbarScale: bar.zoom
            onActiveFocusChanged: bar.follow("thread", activeFocus)
            onClicked: actions.openThread()
        }
        }
    }
}
