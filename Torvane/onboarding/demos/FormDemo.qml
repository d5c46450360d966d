import QtQuick
import Torvane.Kit
import Torvane.Onboarding.Demos

// The Accessibility step's scene: in a window titled "The ẗ factory · New hire form" the
// product's pointer fills out the product's own new-hire form, field after field and ever
// faster, sends it, and a welcome page takes its place; then the stage plays it again. Under
// reduced motion it shows the welcome page. Labels and values are drawn as stored.
DemoStage {
    id: stage
    objectName: "formDemo"

    readonly property FormDemoState sceneState: formState

    script: formState
    loops: true
    timing: DemoStageRunner.Setup

    FormDemoState {
        id: formState
    }
    DemoAnimated {
        id: scroll
        value: formState.scroll
        motion: formState.scrollMotion
        timers: stage.timers
    }
    DemoAnimated {
        id: submitted
        value: formState.isSubmitted ? 1 : 0
        motion: formState.isSubmittedMotion
        timers: stage.timers
    }

    DemoWindow {
        title: "The ẗ factory · New hire form"
        frame: formState.window

        // ---- the form page
        Item {
            id: formPage
            objectName: "formPage"
            anchors.fill: parent
            clip: true
            opacity: 1 - submitted.shown
            visible: opacity > 0

            Item {
                id: form
                objectName: "formContent"
                y: -scroll.shown
                width: parent.width
                height: formState.contentHeight

                Text {
                    x: 16
                    y: 12
                    text: qsTr("Welcome aboard! 👋")
                    textFormat: Text.PlainText
                    color: Theme.foreground
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.headline
                    font.weight: Font.DemiBold
                }
                Text {
                    x: 16
                    y: 32
                    text: qsTr("All fields are required. Takes about 45 minutes.")
                    textFormat: Text.PlainText
                    color: Theme.secondary
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.footnote
                }
                Repeater {
                    model: formState.sections
                    Text {
                        x: 16
                        y: modelData.top
                        text: modelData.title
                        textFormat: Text.PlainText
                        color: Theme.tertiary
                        font.family: Theme.fontFamily
                        font.pixelSize: DemoKit.tinySize
                        font.weight: Font.DemiBold
                    }
                }
                Repeater {
                    model: formState.fields
                    Item {
                        objectName: "formField" + index
                        y: modelData.top
                        width: form.width
                        height: 22
                        Text {
                            x: 16
                            height: parent.height
                            verticalAlignment: Text.AlignVCenter
                            text: modelData.label
                            textFormat: Text.PlainText
                            color: Theme.secondary
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.footnote
                        }
                        DemoField {
                            x: formState.fieldLeading
                            width: 184
                            height: 22
                            text: formState.values[index] || ""
                            isFocused: formState.focused === index
                        }
                    }
                }
                Rectangle {
                    objectName: "formSubmit"
                    x: formState.submit.x
                    y: formState.submit.y
                    width: formState.submit.width
                    height: formState.submit.height
                    radius: 6
                    color: Theme.accent
                    Text {
                        anchors.centerIn: parent
                        text: qsTr("Submit")
                        textFormat: Text.PlainText
                        color: "white"
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.footnote
                        font.weight: Font.DemiBold
                    }
                }
            }
            // The scroll indicator, which stays put.
            Rectangle {
                objectName: "formScrollIndicator"
                x: formState.window.width - 8
                y: formState.visibleHeight * scroll.shown / formState.contentHeight
                width: 4
                height: formState.visibleHeight * formState.visibleHeight / formState.contentHeight
                radius: 2
                color: DemoKit.alpha(Theme.foreground, 0.25)
            }
        }

        // ---- the welcome page
        Column {
            objectName: "welcomePage"
            anchors.centerIn: parent
            spacing: 6
            opacity: submitted.shown
            visible: opacity > 0
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("🎉")
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: DemoKit.emojiSize
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("Welcome to the ẗ factory, Torvane!")
                textFormat: Text.PlainText
                color: Theme.foreground
                font.family: Theme.fontFamily
                font.pixelSize: Theme.headline
                font.weight: Font.DemiBold
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("You start today.")
                textFormat: Text.PlainText
                color: Theme.secondary
                font.family: Theme.fontFamily
                font.pixelSize: Theme.footnote
            }
        }
    }
    DemoPointer {
        cursor: formState.cursor
        look: DemoPointer.Torvane
        timers: stage.timers
    }
}
