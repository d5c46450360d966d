import QtQuick
import Torvane.Kit

// The product's lock: the face turning into a padlock once when shown (1.1 s: the eyes run down
// into the ring as legs, then an arch closes over them), then still. Sized by the cap height of
// the text beside it, which the finished lock matches, shackle included, standing on that
// text's baseline. With reduced motion the padlock shows at once. Not read by assistive
// technologies.
Item {
    id: lock

    property real capHeight: Theme.largeTitle * 0.7
    property color color: Theme.foreground
    readonly property bool done: MotionPreference.reduceMotion || mark.time >= 1.1
    baselineOffset: mark.markBaseline

    implicitWidth: mark.markWidth
    implicitHeight: mark.markHeight
    Accessible.ignored: true

    ProductMark {
        id: mark
        anchors.fill: parent
        kind: ProductMark.Lock
        pointSize: lock.capHeight
        color: lock.color
        time: MotionPreference.reduceMotion ? 1.1 : 0
    }
    // Plays once when shown.
    NumberAnimation {
        id: change
        target: mark
        property: "time"
        from: 0
        to: 1.1
        duration: 1100
    }
    Component.onCompleted: if (!MotionPreference.reduceMotion) change.start()
}
