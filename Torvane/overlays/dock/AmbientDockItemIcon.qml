import QtQuick
import Torvane.Kit
import Torvane.Overlays

// The icon of one dock item: its meeting's icon, the running circle while a run is under way,
// the morning brief's sun, or the symbol the item names. It sets no size of its own: the rail
// gives it its point size and colour.
Item {
    id: icon

    // Which of the four (AmbientDockRail.ItemIcon) and what it needs.
    property int kind: AmbientDockRail.Symbol
    property string symbolName
    // The meeting's state, for its icon: only offered, or ended.
    property bool meetingIsOffer: false
    property bool meetingHasEnded: false
    property real pointSize: 14
    property color color: Theme.foreground
    readonly property Item shown: kind === AmbientDockRail.Meeting ? meetingIcon.item
                                 : kind === AmbientDockRail.Running ? running
                                 : kind === AmbientDockRail.MorningBrief ? brief : symbol

    implicitWidth: shown ? shown.implicitWidth : 0
    implicitHeight: shown ? shown.implicitHeight : 0
    Accessible.ignored: true

    // A meeting's icon belongs to the meetings' views, which load into the dock by URL.
    Loader {
        id: meetingIcon
        objectName: "meetingIcon"
        anchors.centerIn: parent
        active: icon.kind === AmbientDockRail.Meeting
        source: active ? "qrc:/qt/qml/Torvane/Meetings/MeetingIcon.qml" : ""
        onLoaded: {
            item.isOffer = Qt.binding(function() { return icon.meetingIsOffer })
            item.hasEnded = Qt.binding(function() { return icon.meetingHasEnded })
            item.pointSize = Qt.binding(function() { return icon.pointSize })
            item.color = Qt.binding(function() { return icon.color })
        }
    }
    RunningCircle {
        id: running
        objectName: "itemRunning"
        anchors.centerIn: parent
        visible: icon.kind === AmbientDockRail.Running
        pointSize: icon.pointSize
        color: icon.color
    }
    MorningBriefMark {
        id: brief
        objectName: "itemBrief"
        anchors.centerIn: parent
        visible: icon.kind === AmbientDockRail.MorningBrief
        size: 17
        rises: false
        color: icon.color
    }
    SymbolImage {
        id: symbol
        objectName: "itemSymbol"
        anchors.centerIn: parent
        visible: icon.kind === AmbientDockRail.Symbol
        name: icon.symbolName
        pointSize: icon.pointSize
        color: icon.color
    }
}
