import QtQuick
import Torvane.Kit
import Torvane.Home.Folders

// The folder first run's card over the Home: a backdrop that dims the Home and takes every
// click, and the card with the stage the folder model's `modal` asks for and the close button.
// Made anew each time the card shows, so the entrance (the dim from 0 to 0.28, the card from
// 94 %, 8 low and clear to full) plays each time; a change of stage springs the card to the new
// size and cross-fades the content without playing it again.
Item {
    id: modal
    objectName: "folderFirstRunModal"

    property HomeFolderFirstRunState firstRun: null
    property QtObject organization: null
    property real zoom: 1
    property bool appeared: false
    readonly property string stage: firstRun ? firstRun.stage : "choice"

    Component.onCompleted: appeared = true

    // The backdrop: every click and wheel turn lands here and does nothing.
    Rectangle {
        objectName: "folderFirstRunBackdrop"
        anchors.fill: parent
        color: "black"
        opacity: modal.appeared ? 0.28 : 0
        Behavior on opacity  {
            NumberAnimation {
                duration: MotionPreference.reduceMotion ? 0 : 350
                easing.type: Easing.OutBack
                easing.overshoot: 0.6
            }
        }
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            preventStealing: true
            onWheel: wheel => wheel.accepted = true
        }
    }

    Item {
        id: card
        objectName: "folderFirstRunCard"
        anchors.centerIn: parent
        anchors.verticalCenterOffset: modal.appeared ? 0 : 8 * modal.zoom
        width: stageLoader.item ? stageLoader.item.implicitWidth : 0
        height: stageLoader.item ? stageLoader.item.implicitHeight + 26 * modal.zoom : 0
        scale: modal.appeared ? 1 : 0.94
        opacity: modal.appeared ? 1 : 0
        Behavior on anchors.verticalCenterOffset  {
            NumberAnimation {
                duration: MotionPreference.reduceMotion ? 0 : 350
                easing.type: Easing.OutBack
                easing.overshoot: 0.6
            }
        }
        Behavior on scale  {
            NumberAnimation {
                duration: MotionPreference.reduceMotion ? 0 : 350
                easing.type: Easing.OutBack
                easing.overshoot: 0.6
            }
        }
        Behavior on opacity  {
            NumberAnimation {
                duration: MotionPreference.reduceMotion ? 0 : 250
            }
        }
        Behavior on width  {
            enabled: modal.appeared
            NumberAnimation {
                duration: MotionPreference.reduceMotion ? 0 : 300
                easing.type: Easing.OutCubic
            }
        }
        Behavior on height  {
            enabled: modal.appeared
            NumberAnimation {
                duration: MotionPreference.reduceMotion ? 0 : 300
                easing.type: Easing.OutCubic
            }
        }

        SoftShadow {
            anchors.fill: parent
            cornerRadius: 18 * modal.zoom
            blurRadius: 40
            offsetY: 20
            strength: 0.35
            // Many thin steps: a wide shadow drawn in few shows its bands.
            layers: 16
        }
        SoftShadow {
            anchors.fill: parent
            cornerRadius: 18 * modal.zoom
            blurRadius: 4
            offsetY: 1
            strength: 0.15
        }
        Rectangle {
            anchors.fill: parent
            radius: 18 * modal.zoom
            color: Theme.background
            border.width: 1
            border.color: Theme.separator
            clip: true

            Loader {
                id: stageLoader
                y: 26 * modal.zoom
                sourceComponent: modal.stage === "confirm" ? confirmStage : modal.stage === "progress" ? progressStage : choiceStage
                onLoaded: {
                    item.opacity = 0;
                    item.opacity = 1;
                }
            }
        }
        FirstRunCloseButton {
            objectName: "folderFirstRunClose"
            x: parent.width - width - 12 * modal.zoom
            y: 12 * modal.zoom
            zoom: modal.zoom
            text: modal.firstRun ? modal.firstRun.closeText : ""
            onClicked: modal.firstRun.close()
        }
    }

    Component {
        id: choiceStage
        FirstRunChoice {
            firstRun: modal.firstRun
            organization: modal.organization
            zoom: modal.zoom
            Behavior on opacity  {
                NumberAnimation {
                    duration: MotionPreference.reduceMotion ? 0 : 200
                }
            }
        }
    }
    // The later stages by their files, loaded when the card first reaches them: a first run that
    // is only offered loads none of their views.
    Component {
        id: confirmStage
        Loader {
            objectName: "firstRunConfirmSlot"
            Component.onCompleted: modal.loadStage(this, "FirstRunConfirm.qml")
            onLoaded: modal.bindStage(item)
            Behavior on opacity  {
                NumberAnimation {
                    duration: MotionPreference.reduceMotion ? 0 : 200
                }
            }
        }
    }
    Component {
        id: progressStage
        Loader {
            objectName: "firstRunProgressSlot"
            Component.onCompleted: modal.loadStage(this, "FirstRunProgress.qml")
            onLoaded: modal.bindStage(item)
            Behavior on opacity  {
                NumberAnimation {
                    duration: MotionPreference.reduceMotion ? 0 : 200
                }
            }
        }
    }
    function loadStage(slot, file) {
        slot.setSource(Qt.resolvedUrl(file), {
            "firstRun": modal.firstRun,
            "organization": modal.organization,
            "zoom": modal.zoom
        })
    }
    function bindStage(item) {
        item.firstRun = Qt.binding(() => modal.firstRun)
        item.organization = Qt.binding(() => modal.organization)
        item.zoom = Qt.binding(() => modal.zoom)
    }
}
