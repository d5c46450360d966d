import QtQuick
import QtQuick.Controls
import Torvane.Kit
import Torvane.Overlays
import Torvane.Onboarding.Anchors
import Torvane.InSitu

// One note panel's content: the collapsed note beside its mark (a button named by the note's
// label; pressing it runs the suggestion) or, while the pointer is over the mark or the note, the
// suggestion's card with its instructions field, thread, minimize and reject controls. A note
// first shown in this marking waits 0.35 s, then fades in over 0.25 s. What opens, closes and
// runs is the note model's; the view reports its size so the overlay can fit the panel.
Item {
    id: host
    objectName: "inSituNoteHost"

    required property InSituNoteModel model
    readonly property real zoom: model.zoom
    property real reveal: model.fadesIn ? 0 : 1
    property real shownOpacity: model.targetOpacity
    readonly property Item shownContent: model.isOpen ? cardLoader.item : collapsed

    implicitWidth: shownContent ? shownContent.implicitWidth : 0
    implicitHeight: shownContent ? shownContent.implicitHeight : 0
    opacity: model.hasItem ? reveal * shownOpacity : 0
    Accessible.role: Accessible.Grouping
    Accessible.name: model.accessibleName

    Behavior on shownOpacity {
        NumberAnimation {
            duration: host.model.isHidden ? 150 : 200
            easing.type: Easing.OutQuad
        }
    }
    SequentialAnimation {
        running: host.model.fadesIn
        PauseAnimation { duration: 350 }
        NumberAnimation {
            target: host
            property: "reveal"
            to: 1
            duration: 250
            easing.type: Easing.OutQuad
        }
    }

    function report() {
        if (implicitWidth > 0 && implicitHeight > 0) {
            model.reportSize(implicitWidth, implicitHeight)
        }
    }
    onImplicitWidthChanged: report()
    onImplicitHeightChanged: report()
    Component.onCompleted: {
        model.shown()
        report()
    }

    // The whole content takes the pointer, its transparent parts too.
    HoverHandler {
        id: hover
        onHoveredChanged: host.model.hovered(hovered)
    }

    // Without a compositor the panel is opaque: while the note shows, the panel is cut to the
    // note's rounded plate, so that its corners show the window beneath. The open card cuts the
    // panel to its own shape.
    function shapeToNote() {
        const window = Window.window
        if (!host.model.isOpen && window && window.shapeTo !== undefined
                && collapsed.width > 0 && collapsed.height > 0)
            window.shapeTo(Qt.rect(0, 0, collapsed.width, collapsed.height), face.radius)
    }
    Connections {
        target: host.model
        function onOpenChanged() { host.shapeToNote() }
    }
    Window.onWindowChanged: shapeToNote()

    Button {
        id: collapsed
        objectName: "inSituNote"
        visible: !host.model.isOpen && host.model.hasItem
        // The style's own side padding would squeeze the note's face inside its panel.
        padding: 0
        leftPadding: 0
        rightPadding: 0
        onWidthChanged: host.shapeToNote()
        onHeightChanged: host.shapeToNote()
        implicitWidth: face.implicitWidth
        implicitHeight: face.implicitHeight
        Accessible.name: host.model.accessibleName
        text: host.model.accessibleName
        onClicked: host.model.runAsIs()
        background: Item {}
        contentItem: InSituNoteFace {
            id: face
            objectName: "inSituNoteFace"
            note: host.model.note
        }
    }

    Loader {
        id: cardLoader
        active: host.model.isOpen
        sourceComponent: Item {
            implicitWidth: collapsing.implicitWidth
            implicitHeight: collapsing.implicitHeight
            opacity: 0
            Component.onCompleted: opacity = 1
            Behavior on opacity { NumberAnimation { duration: 150; easing.type: Easing.OutQuad } }

            CollapsesIntoDot {
                id: collapsing
                objectName: "inSituCardCollapse"
                collapse: host.model.collapse
                cardID: host.model.noteID
                symbol: "checkmark"
                isActive: true
                zoom: host.zoom

                InteractionDetailOverlay {
                    objectName: "inSituCard"
                    title: host.model.title
                    text: host.model.message
                    isTextSelectable: true
                    zoom: host.zoom
                    columnWidth: (323 + 2 * 8.5) * host.zoom
                    maximumContentHeight: null
                    growsDownward: false
                    errorMessage: host.model.errorMessage
                    isDraggable: false
                    minimizeAction: function() { host.model.minimize() }
                    environment: host.model.environment
                    footer: bar
                }
            }
            Item {
                visible: false
                ExpandableOverlayActions {
                    id: bar
                    objectName: "inSituCardActions"
                    source: host.model.draft
                    environment: host.model.environment
                    zoom: host.zoom
                    placeholder: "Add instructions (optional)"
                    actionLabel: "Run suggestion"
                    openLabel: "Open result"
                    allowsEmpty: true
                    isEnabled: host.model.footerEnabled
                    isBusy: host.model.isBusy
                    automaticallyExpanded: false
                    submitAction: "run"
                    proceedAnchor: FirstSuggestionTargets.run("inSitu")
                    onOpenThread: host.model.openThread()
                }
            }
        }
    }
}
