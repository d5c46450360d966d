import QtQuick
import Torvane.Kit

// The small round icon of toolbars, action bars and fields: a symbol (or the product's face when
// named "torvane.face") in the text colour, dimmer at rest and full on hover, a faint circle
// behind it on hover, the pointing hand, and a tooltip after a quarter second. Disabled it is
// drawn at 30 % with no hover circle, and its tooltip still shows. `scale` of a toolbar row
// multiplies every length.
Item {
    id: icon

    property string systemName
    property string tooltip
    property bool tooltipOpensRight: false
    property int weight: Font.Medium
    // A fixed opacity instead of the hover-driven one; negative for none.
    property real fixedOpacity: -1
    property real pointSize: 13
    property real toolbarScale: 1
    property var cell: null
    readonly property bool hovered: tracking.hovered
    readonly property alias tooltipShown: presenter.showsTooltip
    readonly property real glyphOpacity: !enabled ? 0.3
                                         : fixedOpacity >= 0 ? fixedOpacity
                                         : hovered ? 1.0 : 0.72

    implicitWidth: 28 * toolbarScale
    implicitHeight: 28 * toolbarScale
    Accessible.ignored: true

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: Theme.contrast
        opacity: icon.hovered && icon.enabled ? 0.2 : 0
        Behavior on opacity {
            enabled: !MotionPreference.reduceMotion
            NumberAnimation { duration: 100; easing.type: Easing.OutQuad }
        }
    }
    SymbolImage {
        visible: icon.systemName !== "torvane.face"
        anchors.centerIn: parent
        anchors.verticalCenterOffset: icon.systemName === "stop.fill" ? -1 : 0
        name: icon.systemName
        pointSize: icon.pointSize * icon.toolbarScale
        color: Theme.foreground
        opacity: icon.glyphOpacity
    }
    Loader {
        active: icon.systemName === "torvane.face"
        anchors.centerIn: parent
        sourceComponent: TorvaneFace {
            pointSize: icon.pointSize * 1.4 * icon.toolbarScale
            color: Theme.foreground
            opacity: icon.glyphOpacity
        }
    }
    MessageHoverTracking {
        id: tracking
        cell: icon.cell
    }
    HoverHandler {
        enabled: icon.enabled
        cursorShape: Qt.PointingHandCursor
    }
    MessageTooltipPresenter {
        id: presenter
        text: icon.tooltip
        hovered: tracking.hovered
        headroom: tracking.headroom
        edge: Qt.TopEdge
        alignment: icon.tooltipOpensRight ? Qt.AlignLeft : Qt.AlignRight
        gap: 9 * icon.toolbarScale
    }
}
