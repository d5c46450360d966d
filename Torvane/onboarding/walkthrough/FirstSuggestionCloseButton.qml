import QtQuick
import QtQuick.Controls
import Torvane.Kit
import Torvane.Onboarding

// The tutorial bar's exit: "xmark" in a 32-point grey circle whose fill, edge and shadow grow
// under the pointer. One click leaves the walkthrough at once.
AbstractButton {
    id: close
    objectName: "exitTutorial"

    required property FirstSuggestionOnboardingModel onboarding
    readonly property bool isHovered: hover.hovered

    implicitWidth: 32
    implicitHeight: 32
    padding: 0
    focusPolicy: Qt.NoFocus
    Accessible.role: Accessible.Button
    Accessible.name: "Exit tutorial"
    Accessible.onPressAction: close.clicked()
    onClicked: onboarding.exit("exit_button")

    background: Item {
        SoftShadow {
            anchors.fill: parent
            cornerRadius: 16
            blurRadius: close.isHovered ? 5 : 2
            offsetY: 1
            strength: close.isHovered ? 0.35 : 0.15
        }
        Rectangle {
            anchors.fill: parent
            radius: 16
            color: Qt.rgba(0.5, 0.5, 0.5, close.isHovered ? 1 : 0.72)
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, close.isHovered ? 0.55 : 0.18)
        }
    }
    contentItem: Item {
        SymbolImage {
            anchors.centerIn: parent
            name: "xmark"
            color: "white"
            pointSize: Theme.title3
        }
    }
    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }
}
