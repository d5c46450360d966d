import QtQuick
import Torvane.Kit
import Torvane.Onboarding.Demos
import Torvane.Home.Folders

// The automatic-sort demo: in the pretend Home window three folders pop in, then the product's
// pointer files every chat row into one of them; the row lifts, shrinks into its folder and
// fades, the folder flashes and counts it. The stage loops it while it is on screen; under
// reduced motion it shows the filed end.
DemoStage {
    id: stage
    objectName: "homeFolderSortDemo"

    property QtObject organization: null
    readonly property HomeFolderSortDemoState sceneState: sortState

    size: Qt.size(286, 214)
    script: sortState
    loops: true
    timing: DemoStageRunner.FirstRun

    HomeFolderSortDemoState {
        id: sortState
        size: stage.size
    }

    FirstRunWindow {
        stageSize: stage.size
    }
    FirstRunHeader {
        stageSize: stage.size
    }
    Repeater {
        model: sortState.shown
        FirstRunFolder {
            required property int index
            slot: FirstRunKit.folder(stage.size, index)
            name: sortState.folderName(index)
            colorIndex: sortState.folderColor(index)
            count: String(sortState.counts[index])
            hitAmount: sortState.hit === index ? 1 : 0
            Behavior on hitAmount  {
                NumberAnimation {
                    duration: sortState.hitMotion.isNone ? 0 : Math.round(sortState.hitMotion.duration * 1000)
                    easing.type: Easing.OutCubic
                }
            }
            organization: stage.organization
        }
    }
    Repeater {
        model: sortState.rowCount
        FirstRunRow {
            id: demoRow
            required property int index
            readonly property int into: sortState.flying[index] === undefined ? -1 : sortState.flying[index]
            readonly property rect target: FirstRunKit.folder(stage.size, Math.max(0, into))
            property real flight: into >= 0 ? 1 : 0
            Behavior on flight  {
                enabled: !sortState.flyingMotion.isNone
                NumberAnimation {
                    duration: Math.round(sortState.flyingMotion.duration * 1000)
                    easing.type: Easing.BezierSpline
                    easing.bezierCurve: sortState.flyingMotion.bezier
                }
            }
            slot: FirstRunKit.row(stage.size, index)
            rowIndex: index
            z: into >= 0 ? 1 : 0
            lifted: into >= 0
            liftAmount: flight
            scaleTo: 1 - 0.65 * flight
            shift: Qt.point((target.x + target.width / 2 - (slot.x + slot.width / 2)) * flight, (target.y + target.height / 2 - (slot.y + slot.height / 2)) * flight)
            opacity: sortState.gone[index] ? 0 : 1
            Behavior on opacity  {
                enabled: !sortState.goneMotion.isNone
                NumberAnimation {
                    duration: 300
                    easing.type: Easing.OutCubic
                }
            }
        }
    }
    DemoPointer {
        z: 10
        cursor: sortState.cursor
        size: stage.size
        look: DemoPointer.TorvaneMark
        timers: stage.timers
    }
}
