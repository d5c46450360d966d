import QtQuick
import Torvane.Kit
import Torvane.Onboarding.Demos

// The Google Workspace step's scene: a three-day calendar in which the product's pointer
// presses on Monday at 9, drags to 12, and a three-hour event grows under it and is titled
// "ẗ’s first day!". It plays once and keeps its last frame; under reduced motion it shows the
// titled event at once. Calendar texts are drawn as stored.
DemoStage {
    id: stage
    objectName: "workspaceDemo"

    readonly property WorkspaceDemoState sceneState: calendarState

    script: calendarState
    loops: false
    timing: DemoStageRunner.Setup

    WorkspaceDemoState {
        id: calendarState
    }
    DemoAnimated {
        id: dragged
        value: calendarState.dragged
        motion: calendarState.draggedMotion
        timers: stage.timers
    }
    DemoAnimated {
        id: named
        value: calendarState.isNamed ? 1 : 0
        motion: calendarState.isNamedMotion
        timers: stage.timers
    }

    DemoWindow {
        title: "Calendar"
        frame: calendarState.window

        Repeater {
            model: calendarState.days
            Text {
                x: calendarState.gutter + calendarState.dayWidth * index
                width: calendarState.dayWidth
                height: calendarState.headerHeight
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: modelData
                textFormat: Text.PlainText
                color: index === 0 ? Theme.accent : Theme.secondary
                font.family: Theme.fontFamily
                font.pixelSize: Theme.callout
                font.weight: index === 0 ? Font.Bold : Font.Medium
            }
        }
        Repeater {
            model: calendarState.hours
            Item {
                readonly property real lineY: index * calendarState.hourHeight + calendarState.headerHeight
                Rectangle {
                    x: calendarState.gutter
                    y: parent.lineY
                    width: calendarState.window.width - calendarState.gutter
                    height: 1
                    color: Theme.separator
                }
                Text {
                    y: parent.lineY - 5
                    width: 20
                    horizontalAlignment: Text.AlignRight
                    text: modelData
                    textFormat: Text.PlainText
                    color: Theme.tertiary
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.footnote
                }
            }
        }
        DemoEvent {
            objectName: "lunchEvent"
            frame: calendarState.eventFrame(1, 3, 1)
            title: "Team lunch"
            baseColor: Theme.orange
        }
        DemoEvent {
            objectName: "firstDayEvent"
            frame: calendarState.eventFrame(0, 0, dragged.shown)
            title: "ẗ’s first day!"
            titleOpacity: named.shown
            baseColor: Theme.accent
        }
    }
    DemoPointer {
        cursor: calendarState.cursor
        look: DemoPointer.Torvane
        timers: stage.timers
    }
}
