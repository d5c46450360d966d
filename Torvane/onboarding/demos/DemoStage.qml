import QtQuick
import QtQuick.Shapes
import Torvane.Kit
import Torvane.Onboarding.Demos

// The card every scene sits on, and the runner of its script while the card is on a visible
// window: a rounded card (radius 16) in a diagonal wash of the accent, purple and orange, edged
// with a hairline, holding the scene's pieces placed from its top-left corner. Only the scene
// fades with the passes; the card stays. Nothing of it is on the accessibility bus, so the
// controls around it are all an assistive program meets.
Item {
    id: stage

    property size size: Qt.size(DemoKit.setupDemoSize.width, DemoKit.setupDemoSize.height)
    property DemoScript script: null
    property bool loops: true
    property int timing: DemoStageRunner.Setup
    // The timers the script waits on (the process's continuous clock when none is given).
    property OverlayTimers timers: null
    readonly property DemoStageRunner runner: stageRunner
    // The scene's pieces, back to front.
    default property alias content: scene.data
    readonly property Item sceneLayer: scene

    implicitWidth: size.width
    implicitHeight: size.height
    width: implicitWidth
    height: implicitHeight

    DemoStageRunner {
        id: stageRunner
        script: stage.script
        loops: stage.loops
        timing: stage.timing
        timers: stage.timers
        active: onScreen.shown
    }
    OnScreen {
        id: onScreen
        item: stage
    }
    DemoAnimated {
        id: fade
        value: stageRunner.opacity
        motion: stageRunner.opacityMotion
    }
    AccessibilityHiddenLayer {
        item: stage
    }

    Shape {
        id: card
        objectName: "demoStageCard"
        anchors.fill: parent
        ShapePath {
            strokeWidth: -1
            fillGradient: LinearGradient {
                x1: 0
                y1: 0
                x2: stage.width
                y2: stage.height
                GradientStop { position: 0; color: DemoKit.alpha(Theme.accent, 0.22) }
                GradientStop { position: 0.5; color: DemoKit.alpha(Theme.purple, 0.16) }
                GradientStop { position: 1; color: DemoKit.alpha(Theme.orange, 0.12) }
            }
            PathSvg { path: DemoKit.roundedRectPath(stage.width, stage.height, 16) }
        }
    }
    Item {
        id: scene
        objectName: "demoScene"
        anchors.fill: parent
        clip: true
        opacity: fade.shown
        visible: opacity > 0
    }
    Rectangle {
        objectName: "demoStageBorder"
        anchors.fill: parent
        radius: 16
        color: "transparent"
        border.width: 1
        border.color: Theme.separator
    }
}
