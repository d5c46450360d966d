import QtQuick
import Torvane.Kit
import Torvane.Overlays

// What a card wears to collapse into the dock's dot: its content (the item given as the
// wrapper's child) scales down about the target and fades, a shape in the window's backdrop
// springs from the card's outline into the dot or the round button it lands on, and the dot (or
// the button's symbol) shows at the target. Every value comes from CardCollapseLook; the wrapper
// takes the size of its content.
Item {
    id: wrapper

    property CardCollapse collapse: null
    // This card's key: it follows only a collapse of that key. Undefined follows any.
    property var cardID: undefined
    // Undefined: 13 pt times `zoom`.
    property var cornerRadius: undefined
    // The symbol inside a button target; null shows none.
    property var symbol: "checkmark"
    // False: the content only scales and fades; no shape and no dot are drawn.
    property bool isActive: true
    property real zoom: 1
    // The clock the collapse moves on: the system's unless a test gives its own.
    property OverlayTimers timers: null
    default property Item content
    readonly property CardCollapseLook look: look

    implicitWidth: content ? content.width : 0
    implicitHeight: content ? content.height : 0
    onContentChanged: if (content) content.parent = contentLayer

    CardCollapseLook {
        id: look
        collapse: wrapper.collapse
        cardID: wrapper.cardID
        cornerRadius: wrapper.cornerRadius
        symbol: wrapper.symbol
        isActive: wrapper.isActive
        zoom: wrapper.zoom
        width: wrapper.width
        height: wrapper.height
        timers: wrapper.timers
    }

    // Layer 2, behind the content: the shrinking shape.
    Item {
        id: shapeLayer
        objectName: "collapseShape"
        anchors.fill: parent
        visible: look.drawsShape && opacity > 0
        opacity: look.shapeOpacity

        // The soft shadow of the button-sized dot.
        Rectangle {
            x: look.shape.x - 1.5
            y: look.shape.y - 1.5
            width: look.shape.width + 3
            height: look.shape.height + 3
            radius: width / 2
            color: "black"
            opacity: look.shadowOpacity * 0.5
        }
        // The ring, 1.75 pt outside the shape.
        Rectangle {
            objectName: "collapseRing"
            readonly property real side: Math.min(look.shape.width, look.shape.height) + 3.5
            x: look.shape.x + look.shape.width / 2 - side / 2
            y: look.shape.y + look.shape.height / 2 - side / 2
            width: side
            height: side
            radius: side / 2
            color: "transparent"
            border.width: 1.5
            border.color: "black"
            opacity: look.ringOpacity
        }
        Rectangle {
            objectName: "collapseBackdrop"
            x: look.shape.x
            y: look.shape.y
            width: look.shape.width
            height: look.shape.height
            radius: Math.min(look.shapeRadius, width / 2, height / 2)
            color: Theme.background
            border.width: 0.5
            border.color: Theme.separator
        }
        Rectangle {
            objectName: "collapseTint"
            visible: look.tinted
            x: look.shape.x
            y: look.shape.y
            width: look.shape.width
            height: look.shape.height
            radius: Math.min(look.shapeRadius, width / 2, height / 2)
            color: Theme.foreground
            opacity: look.tintOpacity
        }
    }

    // Layer 1: the card's content, scaled about the target.
    Item {
        id: contentLayer
        objectName: "collapseContent"
        width: wrapper.width
        height: wrapper.height
        opacity: look.contentOpacity
        transform: Scale {
            origin.x: look.anchor.x * wrapper.width
            origin.y: look.anchor.y * wrapper.height
            xScale: look.contentScale
            yScale: look.contentScale
        }
    }

    // Layer 3, over the content: the dot or the button's symbol at the target. Never takes the
    // pointer.
    Item {
        id: dotLayer
        anchors.fill: parent
        visible: look.drawsShape
        enabled: false

        DockHopDot {
            objectName: "collapseDot"
            x: look.anchor.x * wrapper.width - width / 2
            y: look.anchor.y * wrapper.height - height / 2
            visible: look.drawsDot && opacity > 0
            opacity: look.dotOpacity
            filled: false
        }
        SymbolImage {
            objectName: "collapseSymbol"
            x: look.anchor.x * wrapper.width - width / 2
            y: look.anchor.y * wrapper.height - height / 2
            visible: look.drawsSymbol && opacity > 0
            name: look.drawsSymbol ? look.symbolName : ""
            pointSize: Math.max(1, look.symbolSize)
            color: Theme.foreground
            opacity: look.symbolOpacity
            scale: look.symbolScale
        }
    }
}
