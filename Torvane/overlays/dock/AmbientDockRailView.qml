import QtQuick
import QtQuick.Controls
import Torvane.Kit
import Torvane.Overlays
import Torvane.Onboarding.Anchors

// The dock's rail: a rounded column in the corner of its panel listing the dock's items, one row
// each, with the last row (Home and Ask) at the corner end and the hide row at the far end. At
// rest only the icon column shows (44 wide); while the model shows labels it widens to the label
// width and every row shows its upper-case label. Everything it shows is read from the model when
// it draws, and every gesture goes to one model operation. Mirrored in right corners: icons on
// the screen-edge side.
Item {
    id: rail
    objectName: "dockRail"

    property AmbientDockModel model: null
    // The corner the rail sits in, as the model's placement says.
    readonly property bool isLeft: railState.isLeft
    readonly property bool isTop: railState.isTop
    // The screen observation (the session's recording model): the Home mark sleeps while it is
    // paused or off.
    property var recording: null
    readonly property bool recordingPaused: recording ? recording.isPaused : false
    // The timers the springs step on: the system's unless a test gives its own.
    property OverlayTimers timers: null

    readonly property AmbientDockRailState state: railState
    // The model's measures: W, the label column; R, a row; G, the gap beside the icons; F, the
    // label size.
    readonly property real labelWidth: railState.labelContentWidth
    readonly property real rowHeight: railState.rowHeight
    readonly property real iconGap: railState.labelIconGap
    readonly property real fontSize: railState.labelFontSize
    readonly property int itemCount: railState.itemCount
    readonly property bool showsLabels: railState.showsIconLabels
    readonly property bool showsHideRow: railState.showsHideRow
    readonly property real rowWidth: labelWidth + 44
    readonly property real dividerGap: itemCount > 0 ? 4 : 0
    readonly property var itemReach: AmbientDockRail.reach(isLeft, isTop, 0, 0)
    readonly property bool instant: MotionPreference.reduceMotion
    readonly property bool openInstant: instant || (model ? model.isRepositioning : true)
    readonly property real liftScale: AmbientDockRail.lift(itemCount, showsHideRow, rowHeight)

    // 0 folded, 1 with labels: how far the surface has widened; the labels' opacity follows it.
    readonly property real openness: labelWidth + 14 > 0
        ? Math.max(0, Math.min(1, (surfaceWidth.value - 44) / (labelWidth + 14))) : 0

    AmbientDockRailState {
        id: railState
        model: rail.model
    }

    // The springs move points: the surface's width and height, the sections' travel between
    // the two orders and the lift's growth; each starts where its target is.
    component RailSpring: DockSpringAnimator {
        timers: rail.timers
        Component.onCompleted: jump(to)
    }
    RailSpring {
        id: surfaceWidth
        response: 0.06
        dampingFraction: 1
        instant: rail.openInstant
        to: rail.showsLabels ? rail.labelWidth + 58 : 44
    }
    RailSpring {
        id: surfaceHeight
        response: 0.06
        dampingFraction: 1
        instant: rail.openInstant
        to: Math.max(0, (rail.showsHideRow ? railState.openDockHeight
                                            : railState.foldedDockHeight) - 8)
    }
    // The sections' offset from their top-corner places: 0 in a top corner, the column's
    // travel in a bottom one, in thousandths.
    RailSpring {
        id: cornerTravel
        response: 0.2
        dampingFraction: 1
        instant: rail.instant
        to: rail.isTop ? 0 : 1000
    }
    // How much the lifted surface grows, in thousandths of its size.
    RailSpring {
        id: liftGrowth
        response: 0.25
        dampingFraction: 0.7
        instant: rail.instant
        to: rail.model && rail.model.isLifted ? (rail.liftScale - 1) * 1000 : 0
    }
    readonly property real topness: 1 - cornerTravel.value / 1000
    readonly property real lift: 1 + liftGrowth.value / 1000

    // The whole panel is the rail's hover area, its transparent parts included.
    HoverHandler {
        id: railHover
        onHoveredChanged: if (rail.model) rail.model.setRailHovered(hovered)
    }

    // The whole rail as the walkthrough, and the hop's landing, find it: where the surface comes
    // to rest, without its springs and the lift's growth, since the rows are counted from its
    // top in their own height.
    Item {
        width: surfaceWidth.to
        height: surfaceHeight.to
        x: rail.isLeft ? 4 : rail.width - 4 - width
        y: rail.isTop ? 4 : rail.height - 4 - height
        FirstSuggestionAnchor {
            target: FirstSuggestionTargets.dock()
        }
    }

    // The visible surface: 44 wide folded, W + 58 with labels; as high as the rail with or
    // without its hide row, which cuts the content below to size.
    Item {
        id: surface
        objectName: "dockSurface"
        width: surfaceWidth.value
        height: surfaceHeight.value
        x: rail.isLeft ? 4 : rail.width - 4 - width
        y: rail.isTop ? 4 : rail.height - 4 - height
        scale: rail.lift
        clip: true

        AppSurface {
            anchors.fill: parent
            cornerRadius: 18
        }

        // Laid out for the tallest state (items and both extra rows, capped by the screen) and
        // aligned to the corner, so the surface cuts off the inner side and the far end.
        Item {
            id: content
            width: rail.labelWidth + 58
            height: Math.max(0, railState.openPanelHeight - 8)
            x: rail.isLeft ? 0 : surface.width - width
            y: rail.isTop ? 0 : surface.height - height
            Item {
                id: column
                x: rail.itemReach.left
                y: 4
                width: rail.rowWidth
                height: Math.max(0, content.height - 8)

                readonly property real dividerHeight: rail.itemCount > 0 ? 5 : 0
                readonly property real listHeight:
                    Math.max(0, height - 2 * rail.rowHeight - dividerHeight)
                function place(topY, bottomY) {
                    return bottomY + rail.topness * (topY - bottomY)
                }

                // Top corners: last row, divider, items, hide row; bottom corners the reverse.
                Item {
                    id: lastRow
                    objectName: "dockLastRow"
                    width: rail.rowWidth
                    height: rail.rowHeight
                    y: column.place(0, column.height - rail.rowHeight)
                    HoverHandler {
                        onHoveredChanged: if (hovered && rail.model) rail.model.pointerLeftDock()
                    }
                    AmbientDockLastRow {
                        anchors.fill: parent
                        rail: rail
                    }
                }
                Rectangle {
                    id: divider
                    objectName: "dockDivider"
                    visible: rail.itemCount > 0
                    width: rail.labelWidth + 58
                    height: 1
                    x: -rail.itemReach.left
                    y: column.place(rail.rowHeight + 4,
                                    column.height - rail.rowHeight - column.dividerHeight)
                    color: Theme.separator
                }
                ListView {
                    id: list
                    objectName: "dockItems"
                    x: -rail.itemReach.left
                    width: rail.rowWidth + rail.itemReach.left + rail.itemReach.right
                    height: column.listHeight
                    y: column.place(rail.rowHeight + column.dividerHeight, rail.rowHeight)
                    clip: true
                    interactive: contentHeight > height
                    boundsBehavior: Flickable.StopAtBounds
                    model: rail.model ? rail.model.items : null
                    // What the rows read of the rail (a row's own `rail` comes before the view's
                    // id).
                    readonly property Item railView: rail
                    // The rows come from their file with the dock's first item, so that an empty
                    // dock does not compile a row, its icons nor its dismiss control. Once made,
                    // the same delegate serves every later item.
                    readonly property bool holdsItems: rail.itemCount > 0
                    function takeRows() {
                        if (holdsItems && delegate === null)
                            delegate = Qt.createComponent("AmbientDockItemRow.qml")
                    }
                    onHoldsItemsChanged: takeRows()
                    Component.onCompleted: takeRows()
                    // The walkthrough's row is brought to the middle, once it is listed.
                    readonly property string pointedAt: rail.model ? rail.model.walkthroughItemID
                                                                   : ""
                    function showPointedAt() {
                        if (pointedAt === "" || !interactive)
                            return
                        const index = rail.model.rowOf(pointedAt)
                        if (index >= 0)
                            positionViewAtIndex(index, ListView.Center)
                    }
                    onPointedAtChanged: Qt.callLater(showPointedAt)
                    onCountChanged: Qt.callLater(showPointedAt)
                }
                AmbientDockHideRow {
                    id: hideRow
                    rail: rail
                    y: column.place(column.height - rail.rowHeight, 0)
                }
            }
        }
    }
}
