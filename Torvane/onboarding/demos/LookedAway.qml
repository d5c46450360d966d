import QtQuick
import Torvane.Kit
import Torvane.Onboarding.Demos

// A window's content as the product cannot see it: while `away`, a blurred copy over the sharp
// content and, over its centre, the "can’t see" badge (the face and the words on a translucent
// capsule with a hairline), which fades in growing from 80 %. The copy is made from a grab of the
// content when `away` turns on and whenever `revision` changes while away; a grab that fails
// leaves the content sharp. Off, the content is drawn unchanged and no badge exists. The copy
// lies on the window's own ground: a blurred copy is mostly see-through, and the sharp content
// under it would read through.
Item {
    id: looked

    property bool away: false
    // Bumped by the scene when what the content shows has changed.
    property int revision: 0
    // How far the blur and the badge have come in, 0 to 1, animated by the scene's motion.
    property real amount: away ? 1 : 0
    default property alias content: holder.data
    // The window's colour, which the blurred copy covers the sharp content with.
    property color ground: Theme.field
    readonly property bool blurred: blur.ready && amount > 0

    function regrab() {
        if (!away || width <= 0 || height <= 0)
            return
        const asked = holder.grabToImage(function(result) {
            // Back in sight meanwhile: the picture is not wanted any more.
            if (looked.away)
                blur.image = result.image
        })
        if (!asked)
            blur.clear()
    }
    onAwayChanged: away ? regrab() : blur.clear()
    onRevisionChanged: regrab()

    Item {
        id: holder
        objectName: "lookedAwayContent"
        anchors.fill: parent
    }
    Rectangle {
        objectName: "lookedAwayGround"
        // Reaches 9 above the content, which clips it there, so that only the window's rounded
        // bottom corners are rounded.
        y: -9
        width: parent.width
        height: parent.height + 9
        radius: 9
        color: looked.ground
        visible: blur.visible
        opacity: blur.opacity
    }
    DemoBlur {
        id: blur
        objectName: "lookedAwayBlur"
        anchors.fill: parent
        radius: 6
        visible: ready && looked.amount > 0
        opacity: looked.amount
    }
    Rectangle {
        id: badge
        objectName: "lookedAwayBadge"
        visible: looked.amount > 0
        opacity: looked.amount
        scale: 0.8 + 0.2 * looked.amount
        anchors.centerIn: parent
        width: badgeRow.width + 18
        height: badgeRow.height + 8
        radius: height / 2
        color: Theme.translucentFill
        border.width: 1
        border.color: Theme.separator
        Row {
            id: badgeRow
            anchors.centerIn: parent
            spacing: 4
            TorvaneFace {
                anchors.verticalCenter: parent.verticalCenter
                pointSize: 11
                color: Theme.foreground
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "can’t see"
                textFormat: Text.PlainText
                color: Theme.foreground
                font.family: Theme.fontFamily
                font.pixelSize: Theme.footnote
                font.weight: Font.DemiBold
            }
        }
    }
}
