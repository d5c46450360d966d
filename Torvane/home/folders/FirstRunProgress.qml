import QtQuick
import QtQuick.Controls
import Torvane.Kit
import Torvane.Home.Folders

// The sort progress stage: the sort demo, then by the run's phase the title, the proposed
// folders coming in as chips, the bar with the step and its percentage and Undo / keep sorting
// in the background; or the checked title, the summary, the chips, the note that it can still be
// undone, and Undo / Done; or the failure, its reason and leave / Try Again. With no run only
// the demo shows. Return is the phase's primary button. 560 wide.
Item {
    id: progress

    property HomeFolderFirstRunState firstRun: null
    property QtObject organization: null
    property real zoom: 1
    readonly property string phase: firstRun ? firstRun.phase : ""

    implicitWidth: 560 * zoom
    implicitHeight: column.implicitHeight + 22 * zoom

    Column {
        id: column
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width - 56 * progress.zoom
        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 500 * progress.zoom
            height: 180 * progress.zoom
            HomeFolderSortDemo {
                size: Qt.size(500, 180)
                organization: progress.organization
                scale: progress.zoom
                transformOrigin: Item.TopLeft
            }
        }
        Item {
            width: 1
            height: 18 * progress.zoom
            visible: progress.phase !== ""
        }
        Row {
            visible: progress.phase !== ""
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 8 * progress.zoom
            SymbolImage {
                visible: progress.phase === "done"
                anchors.verticalCenter: parent.verticalCenter
                name: "checkmark.circle.fill"
                pointSize: 20 * progress.zoom
                color: Theme.green
            }
            Text {
                objectName: "firstRunProgressTitle"
                width: Math.min(implicitWidth, column.width - 30 * progress.zoom)
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: progress.firstRun ? progress.firstRun.progressTitle : ""
                textFormat: Text.PlainText
                color: Theme.foreground
                font.family: Theme.fontFamily
                font.pixelSize: 22 * progress.zoom
                font.weight: Font.DemiBold
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
        }
        // The summary of a finished run, the reason of a failed one.
        Item {
            width: 1
            height: (progress.phase === "failed" ? 6 : 8) * progress.zoom
            visible: detail.visible
        }
        Text {
            id: detail
            objectName: "firstRunProgressDetail"
            visible: progress.phase === "done" || progress.phase === "failed"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min((progress.phase === "failed" ? 440 : 460) * progress.zoom, parent.width)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: progress.firstRun ? progress.firstRun.progressDetail : ""
            textFormat: Text.PlainText
            color: Theme.secondary
            font.family: Theme.fontFamily
            font.pixelSize: (progress.phase === "failed" ? 13 : 13.5) * progress.zoom
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Item {
            width: 1
            height: (progress.phase === "done" ? 12 : 10) * progress.zoom
            visible: chips.visible
        }
        CenteredFlow {
            id: chips
            objectName: "firstRunChips"
            visible: progress.firstRun !== null && progress.firstRun.showsChips && (progress.phase === "running" || progress.phase === "done")
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(460 * progress.zoom, parent.width)
            height: Math.max(26 * progress.zoom, implicitHeight)
            spacing: 6 * progress.zoom
            lineSpacing: 6 * progress.zoom
            Repeater {
                id: chipRepeater
                model: progress.firstRun ? progress.firstRun.chips : null
                Rectangle {
                    id: chip

                    required property string name
                    required property int colorIndex
                    implicitWidth: chipRow.implicitWidth + 18 * progress.zoom
                    implicitHeight: 24 * progress.zoom
                    radius: height / 2
                    color: Qt.rgba(Theme.foreground.r, Theme.foreground.g, Theme.foreground.b, 0.08)
                    opacity: 0
                    scale: 0.6
                    Component.onCompleted: {
                        opacity = 1;
                        scale = 1;
                    }
                    Behavior on opacity  {
                        NumberAnimation {
                            duration: MotionPreference.reduceMotion ? 0 : 300
                        }
                    }
                    Behavior on scale  {
                        NumberAnimation {
                            duration: MotionPreference.reduceMotion ? 0 : 400
                            easing.type: Easing.OutBack
                        }
                    }
                    Accessible.role: Accessible.StaticText
                    Accessible.name: name
                    Row {
                        id: chipRow
                        anchors.centerIn: parent
                        spacing: 5 * progress.zoom
                        HomeFolderIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            organization: progress.organization
                            hasFolder: true
                            colorIndex: chip.colorIndex
                            pointSize: 11 * progress.zoom
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: chip.name
                            textFormat: Text.PlainText
                            color: Theme.foreground
                            font.family: Theme.fontFamily
                            font.pixelSize: 12 * progress.zoom
                        }
                    }
                }
            }
        }
        // The bar and its row, while the run goes.
        Item {
            width: 1
            height: 12 * progress.zoom
            visible: bar.visible
        }
        Column {
            id: bar
            visible: progress.phase === "running"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(420 * progress.zoom, parent.width)
            spacing: 8 * progress.zoom
            ProgressBar {
                objectName: "firstRunBar"
                width: parent.width
                height: 6 * progress.zoom
                from: 0
                to: 1
                value: progress.firstRun ? progress.firstRun.bar : 0
                Accessible.role: Accessible.ProgressBar
                Accessible.name: progress.firstRun ? progress.firstRun.stepText : ""
                background: Rectangle {
                    radius: height / 2
                    color: Qt.rgba(Theme.foreground.r, Theme.foreground.g, Theme.foreground.b, 0.08)
                }
                contentItem: Item {
                    Rectangle {
                        height: parent.height
                        radius: height / 2
                        color: Theme.accent
                        width: parent.width * (progress.firstRun ? progress.firstRun.bar : 0)
                        Behavior on width  {
                            NumberAnimation {
                                duration: MotionPreference.reduceMotion ? 0 : 400
                                easing.type: Easing.OutCubic
                            }
                        }
                    }
                }
            }
            Item {
                width: parent.width
                height: stepLabel.implicitHeight
                Text {
                    id: stepLabel
                    objectName: "firstRunStep"
                    width: parent.width - percentLabel.implicitWidth - 8 * progress.zoom
                    elide: Text.ElideRight
                    text: progress.firstRun ? progress.firstRun.stepText : ""
                    textFormat: Text.PlainText
                    color: Theme.secondary
                    font.family: Theme.fontFamily
                    font.pixelSize: 12.5 * progress.zoom
                }
                Text {
                    id: percentLabel
                    objectName: "firstRunPercent"
                    anchors.right: parent.right
                    text: progress.firstRun ? progress.firstRun.percentText : ""
                    textFormat: Text.PlainText
                    color: Theme.secondary
                    font.family: Theme.fontFamily
                    font.pixelSize: 12.5 * progress.zoom
                }
            }
        }
        Item {
            width: 1
            height: 20 * progress.zoom
            visible: bar.visible
        }
        // The note that a finished run can still be undone.
        Item {
            width: 1
            height: 14 * progress.zoom
            visible: progress.phase === "done"
        }
        Text {
            visible: progress.phase === "done"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(460 * progress.zoom, parent.width)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: progress.firstRun ? progress.firstRun.undoLaterText : ""
            textFormat: Text.PlainText
            color: Theme.tertiary
            font.family: Theme.fontFamily
            font.pixelSize: 12.5 * progress.zoom
        }
        Item {
            width: 1
            height: (progress.phase === "done" ? 18 : 18) * progress.zoom
            visible: progress.phase === "done" || progress.phase === "failed"
        }
        Row {
            visible: progress.phase !== ""
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 10 * progress.zoom
            FirstRunButton {
                objectName: "firstRunSecondary"
                zoom: progress.zoom
                text: progress.firstRun ? progress.firstRun.secondaryText : ""
                onClicked: progress.firstRun.pressSecondary()
            }
            FirstRunButton {
                objectName: "firstRunPrimary"
                isPrimary: true
                zoom: progress.zoom
                text: progress.firstRun ? progress.firstRun.primaryText : ""
                onClicked: progress.firstRun.pressPrimary()
            }
        }
    }
}
