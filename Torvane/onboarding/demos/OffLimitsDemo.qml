import QtQuick
import Torvane.Kit
import Torvane.Onboarding.Demos

// The privacy step's scene: a bank's sign-in page, the bank's account page and a slide deck
// side by side. The product's pointer types the slide's title; a password typed into the
// sign-in page blurs it under the "can’t see" badge from its third bullet; the bank page blurs
// before the pointer passes over it; the pointer goes back to the deck. Only the pages blur,
// never the title bars. Under reduced motion it shows the end state. Mock texts as stored.
DemoStage {
    id: stage
    objectName: "offLimitsDemo"

    readonly property OffLimitsDemoState sceneState: offState

    script: offState
    loops: true
    timing: DemoStageRunner.Setup

    OffLimitsDemoState {
        id: offState
    }
    DemoAnimated {
        id: signInAway
        value: offState.signInHidden ? 1 : 0
        motion: offState.signInHiddenMotion
        timers: stage.timers
    }
    DemoAnimated {
        id: bankAway
        value: offState.bankHidden ? 1 : 0
        motion: offState.bankHiddenMotion
        timers: stage.timers
    }

    // ---- the sign-in page
    DemoWindow {
        objectName: "offLimitsSignIn"
        title: "Sign in"
        frame: offState.signInFrame

        LookedAway {
            objectName: "signInLookedAway"
            anchors.fill: parent
            away: offState.signInHidden
            amount: signInAway.shown
            // The bullets go on while it is blurred: the copy follows them.
            revision: offState.password.length
            Column {
                x: 10
                y: 10
                width: parent.width - 20
                spacing: 5
                Text {
                    bottomPadding: 3
                    text: "Sign in to your bank"
                    textFormat: Text.PlainText
                    color: Theme.foreground
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.callout
                    font.weight: Font.DemiBold
                }
                Text {
                    text: "Email"
                    textFormat: Text.PlainText
                    color: Theme.secondary
                    font.family: Theme.fontFamily
                    font.pixelSize: DemoKit.tinySize
                }
                DemoField {
                    width: parent.width
                    height: 22
                    text: offState.email
                }
                Text {
                    text: "Password"
                    textFormat: Text.PlainText
                    color: Theme.secondary
                    font.family: Theme.fontFamily
                    font.pixelSize: DemoKit.tinySize
                }
                DemoField {
                    objectName: "offLimitsPassword"
                    width: parent.width
                    height: 22
                    text: offState.password
                    isFocused: offState.passwordFocused
                }
                Item {
                    width: parent.width
                    height: 28
                    Rectangle {
                        y: 6
                        width: parent.width
                        height: 22
                        radius: 6
                        color: Theme.accent
                        Text {
                            anchors.centerIn: parent
                            text: "Sign in"
                            textFormat: Text.PlainText
                            color: "white"
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.footnote
                            font.weight: Font.DemiBold
                        }
                    }
                }
            }
        }
    }

    // ---- the bank's account page
    DemoWindow {
        objectName: "offLimitsBank"
        title: offState.bankName
        frame: offState.bankFrame

        LookedAway {
            objectName: "bankLookedAway"
            anchors.fill: parent
            away: offState.bankHidden
            amount: bankAway.shown
            DemoBank {
                width: parent.width
            }
        }
    }

    // ---- the slide deck
    DemoWindow {
        objectName: "offLimitsSlides"
        title: "Intro talk"
        frame: offState.slidesFrame

        Column {
            x: 10
            y: 10
            width: parent.width - 20
            spacing: 8
            Rectangle {
                width: parent.width
                height: Math.max(84, slide.implicitHeight + 20)
                radius: 5
                color: DemoKit.alpha(Theme.accent, 0.12)
                Column {
                    id: slide
                    x: 10
                    y: 10
                    width: parent.width - 20
                    spacing: 6
                    Row {
                        spacing: 1
                        Text {
                            objectName: "offLimitsTitle"
                            anchors.verticalCenter: parent.verticalCenter
                            text: offState.typed
                            textFormat: Text.PlainText
                            maximumLineCount: 1
                            color: Theme.foreground
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.subheadline
                            font.weight: Font.DemiBold
                        }
                        // A still caret after the typed title.
                        Rectangle {
                            objectName: "offLimitsCaret"
                            anchors.verticalCenter: parent.verticalCenter
                            width: 1
                            height: 12
                            color: Theme.accent
                            opacity: offState.typed !== "" ? 1 : 0
                        }
                    }
                    DemoLines {
                        width: parent.width
                        widths: [0.8, 0.55]
                    }
                }
            }
            DemoLines {
                width: parent.width
                widths: [0.9, 0.7, 0.8]
            }
        }
    }
    DemoPointer {
        cursor: offState.cursor
        look: DemoPointer.Torvane
        timers: stage.timers
    }
}
