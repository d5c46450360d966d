import QtQuick
import QtQuick.Controls
import QtQuick.Shapes
import Torvane.Kit
import Torvane.Home
import Torvane.Overlays

// A card's minimize control: a disc in the primary colour with a bar cut out of its middle,
// half seen at rest and more while hovered, in a 24 × 18 hit area, with the tooltip "Minimize"
// below it. A press runs `perform` as the user action "InteractionDetailOverlay.minimize" in the
// card's environment.
AbstractButton {
    id: button
    objectName: "overlayMinimize"

    property var perform: null
    property OverlayEnvironment environment: null
    property real zoom: 1
    readonly property var sizes: HomeFonts.cardSizes(zoom)

    implicitWidth: sizes.minimizeColumn
    implicitHeight: sizes.controlRow
    padding: 0
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: "Minimize overlay"
    Accessible.onPressAction: if (enabled) clicked()
    onClicked: OverlayCards.act(environment, "InteractionDetailOverlay.minimize", function() {
        if (button.perform)
            button.perform()
    })

    contentItem: Item {
        Shape {
            id: disc
            readonly property real r: button.sizes.minimize / 2
            readonly property real halfBar: button.sizes.minimizeBarWidth / 2
            readonly property real end: button.sizes.minimizeBarHeight / 2
            anchors.centerIn: parent
            width: button.sizes.minimize
            height: button.sizes.minimize
            opacity: button.hovered ? 0.85 : 0.5
            layer.enabled: true
            layer.samples: 4
            ShapePath {
                fillColor: Theme.foreground
                strokeWidth: -1
                // The disc, and the bar inside it left open by the even-odd rule.
                fillRule: ShapePath.OddEvenFill
                PathSvg {
                    path: {
                        const r = disc.r, e = disc.end
                        const x1 = r - disc.halfBar + e, x2 = r + disc.halfBar - e
                        return `M 0 ${r} A ${r} ${r} 0 1 0 ${2 * r} ${r} A ${r} ${r} 0 1 0 0 ${r} Z `
                             + `M ${x1} ${r - e} L ${x2} ${r - e} A ${e} ${e} 0 0 1 ${x2} ${r + e} `
                             + `L ${x1} ${r + e} A ${e} ${e} 0 0 1 ${x1} ${r - e} Z`
                    }
                }
            }
        }
    }
    background: Rectangle {
        radius: height / 2
        color: "transparent"
        border.width: button.visualFocus ? 2 : 0
        border.color: Theme.accent
    }
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
    MessageTooltipPresenter {
        text: "Minimize"
        hovered: button.hovered
        edge: Qt.BottomEdge
        alignment: Qt.AlignLeft
    }
}
