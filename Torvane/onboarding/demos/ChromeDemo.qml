import QtQuick
import Torvane.Kit
import Torvane.Onboarding.Demos

// The Chrome extension step's scene: in the user's browser the product opens a tab of its own
// on a print shop's business-card page, fills the order form field by field while the card
// preview fills in beside it, orders, and a confirmation takes the form's place; then the stage
// plays it again. Under reduced motion it shows the filled card and the confirmation. Field
// labels, typed values, tab hosts and the address are drawn as stored.
DemoStage {
    id: stage
    objectName: "chromeDemo"

    readonly property ChromeDemoState sceneState: chromeState

    script: chromeState
    loops: true
    timing: DemoStageRunner.Setup

    ChromeDemoState {
        id: chromeState
    }
    DemoAnimated {
        id: tabOpen
        value: chromeState.hasTab ? 1 : 0
        motion: chromeState.hasTabMotion
        timers: stage.timers
    }
    DemoAnimated {
        id: ordered
        value: chromeState.isOrdered ? 1 : 0
        motion: chromeState.isOrderedMotion
        timers: stage.timers
    }

    DemoBrowser {
        objectName: "chromeBrowser"
        frame: chromeState.window
        tabs: chromeState.tabs
        active: chromeState.activeTab
        url: chromeState.url

        // ---- the user's document, cross-faded into the shop
        Column {
            objectName: "chromeDocument"
            x: 20
            y: 20
            width: parent.width - 40
            spacing: 10
            opacity: 1 - tabOpen.shown
            visible: opacity > 0
            Text {
                text: qsTr("Q3 plan")
                textFormat: Text.PlainText
                color: Theme.foreground
                font.family: Theme.fontFamily
                font.pixelSize: Theme.headline
                font.weight: Font.DemiBold
            }
            DemoLines {
                width: parent.width
                widths: [0.9, 0.75, 0.85, 0.6, 0.8]
            }
        }

        // ---- the print shop
        Item {
            id: shop
            objectName: "chromeShop"
            anchors.fill: parent
            opacity: tabOpen.shown
            visible: opacity > 0

            Text {
                x: 20
                y: 12
                text: qsTr("Business cards")
                textFormat: Text.PlainText
                color: Theme.foreground
                font.family: Theme.fontFamily
                font.pixelSize: Theme.headline
                font.weight: Font.DemiBold
            }
            // The card preview: the product's face, then the name and the title; never the
            // quantity.
            Item {
                objectName: "chromeCard"
                x: 20
                y: 40
                width: 200
                height: 114
                SoftShadow {
                    anchors.fill: parent
                    cornerRadius: 6
                    blurRadius: 4
                    offsetY: 2
                    strength: 0.12
                    layers: 3
                }
                Rectangle {
                    anchors.fill: parent
                    radius: 6
                    color: Theme.controlBackground
                    border.width: 1
                    border.color: Theme.separator
                }
                TorvaneFace {
                    x: 12
                    y: 12
                    pointSize: 16
                    color: Theme.accent
                }
                Column {
                    x: 12
                    width: parent.width - 24
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 12
                    spacing: 2
                    Text {
                        objectName: "chromeCardName"
                        width: parent.width
                        text: chromeState.values[0] || ""
                        textFormat: Text.PlainText
                        maximumLineCount: 1
                        elide: Text.ElideRight
                        color: Theme.foreground
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.headline
                        font.weight: Font.DemiBold
                    }
                    Text {
                        objectName: "chromeCardTitle"
                        width: parent.width
                        text: chromeState.values[1] || ""
                        textFormat: Text.PlainText
                        maximumLineCount: 1
                        elide: Text.ElideRight
                        color: Theme.secondary
                        font.family: Theme.fontFamily
                        font.pixelSize: DemoKit.tinySize
                    }
                }
            }
            // The form, until the order is placed.
            Item {
                objectName: "chromeForm"
                anchors.fill: parent
                opacity: 1 - ordered.shown
                visible: opacity > 0
                Repeater {
                    model: chromeState.labels
                    Item {
                        objectName: "chromeField" + index
                        Text {
                            x: chromeState.labelLeading
                            y: chromeState.fieldTops[index]
                            height: 22
                            verticalAlignment: Text.AlignVCenter
                            text: modelData
                            textFormat: Text.PlainText
                            color: Theme.secondary
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.footnote
                        }
                        DemoField {
                            x: chromeState.fieldLeading
                            y: chromeState.fieldTops[index]
                            width: 156
                            height: 22
                            text: chromeState.values[index] || ""
                            isFocused: chromeState.focused === index
                        }
                    }
                }
                Rectangle {
                    objectName: "chromeOrder"
                    x: chromeState.order.x
                    y: chromeState.order.y
                    width: chromeState.order.width
                    height: chromeState.order.height
                    radius: 6
                    color: Theme.accent
                    Text {
                        anchors.centerIn: parent
                        text: qsTr("Order")
                        textFormat: Text.PlainText
                        color: "white"
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.footnote
                        font.weight: Font.DemiBold
                    }
                }
            }
            // The confirmation in the form's place.
            Item {
                objectName: "chromeOrdered"
                x: 244
                y: 40
                width: 212
                height: 122
                opacity: ordered.shown
                visible: opacity > 0
                Column {
                    anchors.centerIn: parent
                    spacing: 4
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: qsTr("🎉")
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: 24
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: qsTr("Ordered!")
                        textFormat: Text.PlainText
                        color: Theme.foreground
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.headline
                        font.weight: Font.DemiBold
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: qsTr("Arriving Friday.")
                        textFormat: Text.PlainText
                        color: Theme.secondary
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.footnote
                    }
                }
            }
        }
    }
    DemoPointer {
        cursor: chromeState.cursor
        look: DemoPointer.Torvane
        timers: stage.timers
    }
}
