import QtQuick
import Torvane.Kit
import Torvane.Onboarding.Demos
import Torvane.Home.Folders

// The manual-organize demo: the pointer clicks the sidebar's plus button, the new folder is
// named "Work" behind a blinking caret, the second chat row is carried onto it and dropped; the
// folder lights up and counts 1, and the rows below close the gap. The stage loops it while it
// is on screen; under reduced motion it shows the end.
DemoStage {
    id: stage
    objectName: "homeFolderDragDemo"

    property QtObject organization: null
    readonly property HomeFolderDragDemoState sceneState: dragState

    size: Qt.size(286, 214)
    script: dragState
    loops: true
    timing: DemoStageRunner.FirstRun

    HomeFolderDragDemoState {
        id: dragState
        size: stage.size
    }

    FirstRunWindow {
        stageSize: stage.size
    }
    FirstRunHeader {
        stageSize: stage.size
        hasPlus: true
        plusPressed: dragState.plusPressed
    }
    // Made anew with each folder, so it pops in each pass.
    Loader {
        active: dragState.hasFolder
        sourceComponent: FirstRunFolder {
            slot: FirstRunKit.folder(stage.size, 0)
            name: dragState.folderName
            colorIndex: 3
            count: dragState.countText
            caret: dragState.isTyping
            organization: stage.organization
            hitAmount: dragState.isHit ? 1 : 0
            Behavior on hitAmount  {
                NumberAnimation {
                    duration: dragState.isHitMotion.isNone ? 0 : Math.round(dragState.isHitMotion.duration * 1000)
                    easing.type: Easing.OutCubic
                }
            }
        }
    }
    Repeater {
        model: dragState.rowCount
        FirstRunRow {
            required property int index
            readonly property bool isDragged: index === dragState.draggedRow
            readonly property rect folderSlot: FirstRunKit.folder(stage.size, 0)
            property real carried: isDragged && dragState.dragged ? 1 : 0
            Behavior on carried  {
                enabled: !dragState.draggedMotion.isNone
                NumberAnimation {
                    duration: Math.round(dragState.draggedMotion.duration * 1000)
                    easing.type: Easing.BezierSpline
                    easing.bezierCurve: dragState.draggedMotion.bezier
                }
            }
            property real rise: !isDragged && index > dragState.draggedRow && dragState.dropped ? -26 : 0
            Behavior on rise  {
                enabled: !dragState.droppedMotion.isNone
                NumberAnimation {
                    duration: 300
                    easing.type: Easing.OutCubic
                }
            }
            slot: FirstRunKit.row(stage.size, index)
            rowIndex: index
            z: carried > 0 ? 1 : 0
            lifted: isDragged && dragState.dragged
            liftAmount: carried
            scaleTo: 1 - 0.55 * carried
            shift: Qt.point((folderSlot.x + folderSlot.width / 2 - (slot.x + slot.width / 2)) * carried, (folderSlot.y + folderSlot.height / 2 - (slot.y + slot.height / 2)) * carried + rise)
            opacity: isDragged && dragState.dropped ? 0 : 1
            Behavior on opacity  {
                enabled: !dragState.droppedMotion.isNone
                NumberAnimation {
                    duration: 300
                    easing.type: Easing.OutCubic
                }
            }
        }
    }
    DemoPointer {
        z: 10
        cursor: dragState.cursor
        size: stage.size
        look: DemoPointer.Yours
        timers: stage.timers
    }
}
