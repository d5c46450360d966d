import QtQuick
import Torvane.Kit
import Torvane.Home.Folders

// The layer the Home lays over its whole content for the folder first run: the card shows while
// folders are on and the folder model has a modal, fading in and out over 0.2 s. Its state is
// what the Home's keys press: Escape is the close button, Return the stage's default button.
Item {
    id: firstRunLayer
    objectName: "folderFirstRunLayer"

    property QtObject organization: null
    property real zoom: 1
    readonly property HomeFolderFirstRunState keys: layerState
    // Kept while the fade-out runs.
    property bool present: layerState.shown

    visible: opacity > 0
    opacity: layerState.shown ? 1 : 0
    Behavior on opacity  {
        NumberAnimation {
            duration: MotionPreference.reduceMotion ? 0 : 200
            easing.type: Easing.OutCubic
        }
    }
    onOpacityChanged: if (opacity === 0 && !layerState.shown)
        present = false
    Connections {
        target: layerState
        function onChanged() {
            if (layerState.shown)
                firstRunLayer.present = true;
        }
    }

    HomeFolderFirstRunState {
        id: layerState
        organization: firstRunLayer.organization
    }
    Loader {
        anchors.fill: parent
        active: firstRunLayer.present
        sourceComponent: HomeFolderFirstRunModal {
            firstRun: layerState
            organization: firstRunLayer.organization
            zoom: firstRunLayer.zoom
        }
    }
}
