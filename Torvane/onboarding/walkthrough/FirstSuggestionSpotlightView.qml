import QtQuick
import QtQuick.Controls
import QtQuick.Shapes
import Torvane.Kit
import Torvane.Onboarding

// What the spotlight window draws over the dimming, with no animation: the ring around the live
// target (at the moment "bar"), each placed callout with its connector, the dot at its target
// and its pill, and, where the walkthrough ends, the Replay button after the last callout. It
// keeps nothing: every click goes to the model.
Item {
    id: view

    required property FirstSuggestionSpotlightState state
    required property FirstSuggestionOnboardingModel onboarding

    // The live target's ring: a button named as the button it rings.
    AbstractButton {
        id: ring
        objectName: "liveTargetRing"
        readonly property var frame: view.state.ring
        visible: frame !== undefined
        enabled: visible
        x: visible ? frame.x : 0
        y: visible ? frame.y : 0
        width: visible ? frame.width : 0
        height: visible ? frame.height : 0
        padding: 0
        focusPolicy: Qt.NoFocus
        Accessible.role: Accessible.Button
        Accessible.name: "Open Torvane"
        Accessible.onPressAction: ring.clicked()
        onClicked: view.onboarding.goForward()
        background: Item {}
        contentItem: Item {
            Rectangle {
                readonly property real size: Math.min(ring.width, ring.height) + 6
                anchors.centerIn: parent
                width: size
                height: size
                radius: size / 2
                color: "transparent"
                border.width: 3
                border.color: Theme.accent
            }
        }
        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }
    }

    // Each callout's items are made once for what it says and moved with its place.
    Repeater {
        model: view.state.callouts
        delegate: Item {
            id: annotation
            required property var modelData
            required property int index
            readonly property var place: view.state.places[index] || ({"x": 0, "y": 0, "width": 0,
                                                                         "height": 0, "align": "center",
                                                                         "connector": []})
            anchors.fill: parent

            Shape {
                visible: annotation.place.connector.length > 1
                anchors.fill: parent
                ShapePath {
                    strokeColor: Qt.rgba(1, 1, 1, 0.8)
                    strokeWidth: 1.5
                    fillColor: "transparent"
                    capStyle: ShapePath.RoundCap
                    joinStyle: ShapePath.RoundJoin
                    PathPolyline {
                        path: annotation.place.connector.map(p => Qt.point(p.x, p.y))
                    }
                }
            }
            Rectangle {
                readonly property var end: annotation.place.connector.length > 0
                                           ? annotation.place.connector[annotation.place.connector.length - 1]
                                           : undefined
                visible: end !== undefined
                x: visible ? end.x - 2.5 : 0
                y: visible ? end.y - 2.5 : 0
                width: 5
                height: 5
                radius: 2.5
                color: "white"
            }
            Item {
                x: annotation.place.x
                y: annotation.place.y
                width: annotation.place.width
                height: annotation.place.height
                FirstSuggestionCalloutPill {
                    width: parent.width
                    height: implicitHeight
                    surfaceHeight: annotation.place.height
                    callout: annotation.modelData
                    y: annotation.place.align === "top" ? 0
                       : annotation.place.align === "bottom" ? parent.height - height
                       : (parent.height - height) / 2
                    onNext: annotation.modelData.isLast ? view.onboarding.finish()
                                                        : view.onboarding.goForward()
                }
            }
        }
    }

    // Where the walkthrough ends: a line from the last callout, then Replay.
    Item {
        readonly property var start: view.state.replay
        visible: start !== undefined
        Rectangle {
            x: parent.visible ? parent.start.x : 0
            y: parent.visible ? parent.start.y - 0.75 : 0
            width: 30
            height: 1.5
            color: Qt.rgba(1, 1, 1, 0.8)
        }
        FirstSuggestionRoundButton {
            objectName: "replayButton"
            x: parent.visible ? parent.start.x + 30 : 0
            y: parent.visible ? parent.start.y - 18 : 0
            title: "Replay"
            systemImage: "arrow.clockwise"
            onClicked: view.onboarding.replay()
        }
    }
}
