import QtQuick
import QtQuick.Templates as T
import Torvane.Kit

T.MenuSeparator {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)

    padding: 2
    topPadding: 4
    bottomPadding: 4

    contentItem: Rectangle {
        implicitWidth: 188
        implicitHeight: 1
        color: Theme.separator
    }
}
