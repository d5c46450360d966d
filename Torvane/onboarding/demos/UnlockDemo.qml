import QtQuick
import Torvane.Kit
import Torvane.Onboarding.Demos

// The device-pairing screen's scene, in the variant of the screen's switch: on the left the
// other computer's settings at the account page (a pairing code) or the saved recovery-code
// file; on the right this computer's unlock field. The user's pointer fetches the code, clicks
// into the field, the code is typed, and "Unlock" becomes a green "Unlocked"; then the stage
// plays it again. Under reduced motion it shows the end state. The codes are samples.
DemoStage {
    id: stage
    objectName: "unlockDemo"

    property bool usingRecoveryCode: false
    readonly property UnlockDemoState sceneState: unlockState

    script: unlockState
    loops: true
    timing: DemoStageRunner.Setup

    UnlockDemoState {
        id: unlockState
        usingRecoveryCode: stage.usingRecoveryCode
    }
    DemoAnimated {
        id: shown
        value: unlockState.codeShown ? 1 : 0
        motion: unlockState.codeShownMotion
        timers: stage.timers
    }
    DemoAnimated {
        id: unlocked
        value: unlockState.unlocked ? 1 : 0
        motion: unlockState.unlockedMotion
        timers: stage.timers
    }

    // ---- the left window: the recovery file, or the other computer's settings
    DemoWindow {
        objectName: "unlockOther"
        title: unlockState.usingRecoveryCode ? "Torvane Recovery Code.txt"
                                             : "Settings · Your other computer"
        frame: unlockState.otherFrame

        Item {
            objectName: "unlockRecoveryFile"
            anchors.fill: parent
            visible: unlockState.usingRecoveryCode
            Text {
                x: 12
                y: 12
                text: "Torvane recovery code"
                textFormat: Text.PlainText
                color: Theme.foreground
                font.family: Theme.fontFamily
                font.pixelSize: Theme.footnote
                font.weight: Font.DemiBold
            }
            Rectangle {
                objectName: "unlockCodeHighlight"
                x: unlockState.codeLine.x - 2
                y: unlockState.codeLine.y
                width: codeText.implicitWidth + 4
                height: unlockState.codeLine.height
                radius: 2
                color: DemoKit.alpha(Theme.accent, 0.35 * shown.shown)
                Text {
                    id: codeText
                    x: 2
                    anchors.verticalCenter: parent.verticalCenter
                    text: unlockState.recoveryCode
                    textFormat: Text.PlainText
                    color: Theme.foreground
                    font.family: Theme.monospaceFamily
                    font.pixelSize: 10
                }
            }
            Text {
                x: 12
                y: 56
                text: "Made October 29, 2026."
                textFormat: Text.PlainText
                color: Theme.secondary
                font.family: Theme.fontFamily
                font.pixelSize: DemoKit.tinySize
            }
            DemoLines {
                x: 12
                y: 82
                width: 260
                widths: [0.9, 0.75, 0.85, 0.5]
            }
        }

        Item {
            objectName: "unlockSettings"
            anchors.fill: parent
            visible: !unlockState.usingRecoveryCode
            // The sidebar, open at the account page.
            Rectangle {
                width: unlockState.sidebarWidth
                height: parent.height
                color: DemoKit.alpha(Theme.foreground, 0.04)
                Column {
                    x: 6
                    y: 6
                    width: parent.width - 12
                    spacing: 2
                    Repeater {
                        model: unlockState.sidebar
                        Rectangle {
                            objectName: "unlockSidebarRow"
                            readonly property bool highlighted: modelData.highlighted
                            width: parent.width
                            height: Math.max(18, rowContent.implicitHeight)
                            radius: 4
                            color: highlighted ? DemoKit.alpha(Theme.accent, 0.3) : "transparent"
                            Row {
                                id: rowContent
                                x: 6
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 4
                                SymbolImage {
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: modelData.symbol
                                    pointSize: 9
                                    color: Theme.foreground
                                }
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: modelData.label
                                    textFormat: Text.PlainText
                                    maximumLineCount: 1
                                    color: Theme.foreground
                                    font.family: Theme.fontFamily
                                    font.pixelSize: 9
                                }
                            }
                        }
                    }
                }
            }
            // The account pane.
            Item {
                x: unlockState.sidebarWidth
                width: parent.width - x
                height: parent.height
                Text {
                    x: 12
                    y: 14
                    text: "DEVICES"
                    textFormat: Text.PlainText
                    color: Theme.tertiary
                    font.family: Theme.fontFamily
                    font.pixelSize: 8
                    font.weight: Font.DemiBold
                }
                Rectangle {
                    objectName: "unlockDeviceCard"
                    x: 8
                    y: 26
                    width: 186
                    height: 40 + (112 - 40) * shown.shown
                    radius: 6
                    color: DemoKit.alpha(Theme.foreground, 0.05)
                }
                Rectangle {
                    x: unlockState.linkButton.x - unlockState.sidebarWidth
                    y: unlockState.linkButton.y
                    width: unlockState.linkButton.width
                    height: unlockState.linkButton.height
                    radius: 5
                    color: DemoKit.alpha(Theme.foreground, 0.1)
                    Text {
                        anchors.centerIn: parent
                        text: "Link a device"
                        textFormat: Text.PlainText
                        color: Theme.foreground
                        font.family: Theme.fontFamily
                        font.pixelSize: 9
                    }
                }
                Column {
                    objectName: "unlockPairingCode"
                    x: 12
                    y: 64
                    spacing: 4
                    opacity: shown.shown
                    visible: opacity > 0
                    Text {
                        text: unlockState.pairingCode
                        textFormat: Text.PlainText
                        color: Theme.foreground
                        font.family: Theme.fontFamily
                        font.pixelSize: 22
                        font.weight: Font.DemiBold
                    }
                    Text {
                        width: 166
                        wrapMode: Text.Wrap
                        text: "Enter this code on your new device. It expires in five minutes."
                        textFormat: Text.PlainText
                        color: Theme.secondary
                        font.family: Theme.fontFamily
                        font.pixelSize: DemoKit.tinySize
                    }
                }
            }
        }
    }

    // ---- this computer
    DemoWindow {
        objectName: "unlockThis"
        title: "This computer"
        frame: unlockState.thisFrame

        Text {
            x: 12
            y: 11
            text: "Unlock your workspace"
            textFormat: Text.PlainText
            color: Theme.foreground
            font.family: Theme.fontFamily
            font.pixelSize: Theme.footnote
            font.weight: Font.DemiBold
        }
        Rectangle {
            x: unlockState.field.x
            y: unlockState.field.y
            width: unlockState.field.width
            height: unlockState.field.height
            radius: 5
            color: Theme.controlBackground
            border.width: 1
            border.color: Theme.separator
            // The code's end stays in sight: a long code is cut at its start.
            Text {
                objectName: "unlockFieldText"
                x: 7
                width: parent.width - 14
                anchors.verticalCenter: parent.verticalCenter
                text: unlockState.typed
                textFormat: Text.PlainText
                maximumLineCount: 1
                elide: Text.ElideLeft
                horizontalAlignment: text === "" ? Text.AlignLeft : Text.AlignHCenter
                color: Theme.foreground
                font.family: Theme.monospaceFamily
                font.pixelSize: unlockState.usingRecoveryCode ? 9 : 12
            }
        }
        Rectangle {
            objectName: "unlockDemoButton"
            x: unlockState.unlockButton.x
            y: unlockState.unlockButton.y
            width: unlockState.unlockButton.width
            height: unlockState.unlockButton.height
            radius: 5
            color: Theme.accent
            visible: !unlockState.unlocked
            Text {
                anchors.centerIn: parent
                text: "Unlock"
                textFormat: Text.PlainText
                color: "white"
                font.family: Theme.fontFamily
                font.pixelSize: Theme.footnote
                font.weight: Font.DemiBold
            }
        }
        Row {
            objectName: "unlockUnlocked"
            x: unlockState.unlockButton.x
            y: unlockState.unlockButton.y
            height: 20
            spacing: 4
            visible: unlockState.unlocked
            opacity: Math.max(0, Math.min(1, unlocked.shown))
            scale: 0.8 + 0.2 * unlocked.shown
            SymbolImage {
                anchors.verticalCenter: parent.verticalCenter
                name: "checkmark.circle.fill"
                pointSize: Theme.footnote
                color: Theme.green
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "Unlocked"
                textFormat: Text.PlainText
                color: Theme.green
                font.family: Theme.fontFamily
                font.pixelSize: Theme.footnote
                font.weight: Font.DemiBold
            }
        }
    }
    DemoPointer {
        cursor: unlockState.cursor
        look: DemoPointer.Yours
        timers: stage.timers
    }
}
