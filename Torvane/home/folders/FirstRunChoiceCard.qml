import QtQuick
import QtQuick.Controls
import Torvane.Kit

// One choice card: one large button holding its demo, its title and note, and a capsule at the
// foot. Hovering tints it with the accent (0.15 s ease-out); a click anywhere runs its action.
// Exposed as one button named by its title and described by its note.
AbstractButton {
    id: card

    property string title
    property string note
    property string buttonText
    property bool isPrimary: false
    property real zoom: 1
    default property alias demo: demoSlot.data
    property real shownHeight: implicitHeight

    readonly property real hoverAmount: hovered && enabled ? 1 : 0
    property real tint: hoverAmount
    Behavior on tint  {
        NumberAnimation {
            duration: MotionPreference.reduceMotion ? 0 : 150
            easing.type: Easing.OutCubic
        }
    }

    implicitWidth: column.implicitWidth + 20 * zoom
    implicitHeight: column.implicitHeight + (20 + 10 + 2 + 34) * zoom
    padding: 0
    focusPolicy: Qt.NoFocus
    hoverEnabled: true
    text: title
    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.description: note
    Accessible.onPressAction: if (enabled)
        clicked()

    background: Rectangle {
        radius: 14 * card.zoom
        color: Qt.tint(Qt.rgba(Theme.foreground.r, Theme.foreground.g, Theme.foreground.b, 0.035), Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.08 * card.tint))
        border.width: 1
        border.color: Qt.tint(Theme.separator, Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, card.tint))
    }
    // The pieces sit on the button itself, so that the demo can be handed in.
    contentItem: Item {
    }

    Column {
        id: column
        x: 10 * card.zoom
        y: 10 * card.zoom
        width: card.width - 20 * card.zoom
        spacing: 10 * card.zoom
        Item {
            id: demoSlot
            width: childrenRect.width
            height: childrenRect.height
        }
        Column {
            x: 4 * card.zoom
            width: parent.width - 8 * card.zoom
            spacing: 4 * card.zoom
            Text {
                width: parent.width
                text: card.title
                textFormat: Text.PlainText
                color: Theme.foreground
                font.family: Theme.fontFamily
                font.pixelSize: 14 * card.zoom
                font.weight: Font.DemiBold
            }
            Text {
                width: parent.width
                text: card.note
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                color: Theme.secondary
                font.family: Theme.fontFamily
                font.pixelSize: 13 * card.zoom
            }
        }
    }
    // At the foot of the card, however tall the row makes it.
    Rectangle {
        objectName: "choiceCapsule"
        x: 10 * card.zoom
        y: card.height - 10 * card.zoom - height
        width: card.width - 20 * card.zoom
        height: 34 * card.zoom
        radius: height / 2
        color: card.isPrimary ? Qt.lighter(Theme.accent, 1 + 0.05 * card.tint) : Qt.rgba(Theme.foreground.r, Theme.foreground.g, Theme.foreground.b, 0.08 + 0.04 * card.tint)
        Text {
            anchors.centerIn: parent
            text: card.buttonText
            textFormat: Text.PlainText
            color: card.isPrimary ? "white" : Theme.foreground
            font.family: Theme.fontFamily
            font.pixelSize: 13.5 * card.zoom
            font.weight: Font.Medium
        }
    }
}
