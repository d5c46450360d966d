import QtQuick
import Torvane.Kit
import Torvane.Home.Folders

// The wash of a pane in the colour of the folder in scope: from 9 % at the top to 3 % at the
// bottom, over the whole pane. It takes no hits, and fades in, out and to a new colour in 0.2 s.
Item {
    id: tint

    // The folder model.
    property QtObject organization: null
    readonly property HomeOrganizationListChromeState tintState: HomeOrganizationListChromeState {
        id: shown
        organization: tint.organization
        dark: Theme.isDark
        accent: Theme.accent
    }
    // The colour drawn: kept while the tint fades out.
    property color shownColor: "transparent"

    objectName: "folderPaneTint"
    enabled: false
    Accessible.ignored: true
    opacity: shown.hasTint ? 1 : 0
    Behavior on opacity {
        NumberAnimation {
            duration: MotionPreference.reduceMotion ? 0 : 200
            easing.type: Easing.OutCubic
        }
    }
    Component.onCompleted: if (shown.hasTint) shownColor = shown.tint
    Connections {
        target: shown
        function onShownChanged() {
            if (shown.hasTint) {
                tint.shownColor = shown.tint
            }
        }
    }
    Behavior on shownColor {
        ColorAnimation {
            duration: MotionPreference.reduceMotion ? 0 : 200
            easing.type: Easing.OutCubic
        }
    }

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop {
                position: 0
                color: Qt.rgba(tint.shownColor.r, tint.shownColor.g, tint.shownColor.b,
                               shown.tintTop)
            }
            GradientStop {
                position: 1
                color: Qt.rgba(tint.shownColor.r, tint.shownColor.g, tint.shownColor.b,
                               shown.tintBottom)
            }
        }
    }
}
