import QtQuick
import QtQuick.Templates as T
import Torvane.Kit

// A progress bar in the theme: a rounded track on the field colour inside the control border,
// filled with the accent up to the value; while the amount is not known, an accent stretch that
// runs along it only as long as the bar is shown.
T.ProgressBar {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)

    contentItem: Item {
        implicitWidth: 120
        implicitHeight: 6
        scale: control.mirrored ? -1 : 1
        clip: control.indeterminate

        Rectangle {
            objectName: "progressFill"
            visible: !control.indeterminate
            height: parent.height
            width: control.position * parent.width
            radius: Math.min(height / 2, 3)
            color: Theme.accent
        }
        Rectangle {
            id: stretch
            visible: control.indeterminate
            height: parent.height
            width: parent.width / 3
            radius: Math.min(height / 2, 3)
            color: Theme.accent
            NumberAnimation on x {
                running: control.indeterminate && control.visible
                         && !MotionPreference.reduceMotion
                from: -stretch.width
                to: control.availableWidth
                loops: Animation.Infinite
                duration: 1200
            }
        }
    }

    background: Rectangle {
        objectName: "progressTrack"
        implicitWidth: 120
        implicitHeight: 6
        radius: Math.min(height / 2, 3)
        color: Theme.field
        border.width: 1
        border.color: Theme.controlBorder
        opacity: control.enabled ? 1 : 0.6
    }
}
