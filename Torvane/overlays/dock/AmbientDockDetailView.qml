import QtQuick
import Torvane.Overlays
import Torvane.Onboarding.Anchors

// The content of the dock's card window: the card of the open item (the shared Home item detail
// with the dock as its host, or a meeting's card), or, with no item open, a transparent strip
// 1 high and as wide as the widest card, so that the content keeps the card's full width.
// Another item replaces the card's content and its local state; the same item keeps both.
Item {
    id: view
    objectName: "ambientDockDetail"

    required property AmbientDockCard card

    implicitWidth: content.item ? content.item.implicitWidth : card.stripWidth
    implicitHeight: content.item ? content.item.implicitHeight : 1

    Accessible.role: Accessible.Grouping
    Accessible.name: "Dock card"

    // The pointer over the card keeps it open; leaving it starts the hover's end.
    HoverHandler {
        onHoveredChanged: view.card.setPointerInside(hovered)
    }

    // The item the content shows; a change recreates it.
    property string shownID
    function follow() {
        if (shownID === card.itemID && content.active === card.hasItem)
            return
        content.active = false
        shownID = card.itemID
        content.active = card.hasItem
    }
    Connections {
        target: view.card
        function onItemChanged() { view.follow() }
    }
    Component.onCompleted: follow()

    // The open card as the walkthrough finds it.
    FirstSuggestionAnchor {
        target: view.card.hasItem ? FirstSuggestionTargets.dockCard() : undefined
    }
    Loader {
        id: content
        anchors.fill: parent
        active: false
        sourceComponent: view.card.isMeeting ? meetingCard : itemCard
    }

    // An item's card comes by its file too, so that the dock, made with every Home, loads the
    // card's views (the progress, the answer boxes and their actions) when an item first opens.
    Component {
        id: itemCard
        Loader {
            Component.onCompleted: setSource("HomeItemDetail.qml", {
                "host": view.card.host,
                "itemId": view.shownID,
                "zoom": view.card.zoom,
                "isDraggable": true,
                "minimizeAction": () => view.card.minimize(),
                "environment": view.card.environment
            })
            onLoaded: {
                item.host = Qt.binding(() => view.card.host)
                item.itemId = Qt.binding(() => view.shownID)
                item.zoom = Qt.binding(() => view.card.zoom)
                item.environment = Qt.binding(() => view.card.environment)
            }
        }
    }

    // A meeting's card comes from the meetings' module by its address; none until it exists.
    Component {
        id: meetingCard
        Loader {
            active: view.card.meetingCardUrl.toString() !== ""
            source: view.card.meetingCardUrl
            onLoaded: {
                if (item.card !== undefined)
                    item.card = view.card
            }
        }
    }
}
