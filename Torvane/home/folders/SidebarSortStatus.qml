import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Home
import Torvane.Home.Folders

// The sort run's block under the sidebar's "Folders" header: its mark and title, the progress
// bar of a running run or the summary or reason of a finished or failed one, "Undo" or "Try
// Again", and the close mark of a finished or failed run. A click elsewhere on the block brings
// up the sort's progress ("Show details"); the buttons take their own clicks. Everything it
// shows and does is the status state's.
Item {
    id: sortBlock

    // The folder model.
    property QtObject organization: null
    property real zoom: 1
    readonly property SidebarSortStatusState statusState: SidebarSortStatusState {
        id: shown
        organization: sortBlock.organization
    }
    readonly property real markSide: 13 * zoom

    objectName: "sortStatus"
    visible: shown.shown
    implicitHeight: shown.shown && controls.item ? controls.item.implicitHeight : 0
    Accessible.role: Accessible.Grouping
    Accessible.name: shown.title

    // The block's controls exist only while a run is held; the run and what the buttons do stay
    // with the status state and the folder model, so nothing is lost when they go.
    Loader {
        id: controls
        anchors.fill: parent
        active: shown.shown
        sourceComponent: Item {
            implicitHeight: content.implicitHeight + 16

            // The block itself: a click here that no button inside takes shows the sort's progress.
            AbstractButton {
                id: details
                objectName: "sortStatusDetails"
                anchors.fill: parent
                padding: 0
                focusPolicy: Qt.NoFocus
                hoverEnabled: true
                text: shown.help
                Accessible.role: Accessible.Button
                Accessible.name: text
                Accessible.onPressAction: shown.showDetails()
                onClicked: shown.showDetails()
                background: Rectangle {
                    radius: 8
                    color: Theme.foreground
                    opacity: details.hovered ? 0.07 : 0.045
                }
                HoverHandler { cursorShape: Qt.PointingHandCursor }
                MessageTooltipPresenter {
                    text: details.text
                    hovered: details.hovered && !closeMark.hovered && !action.hovered
                    edge: Qt.BottomEdge
                }
            }

            ColumnLayout {
                id: content
                x: 6
                y: 8
                width: parent.width - 12
                spacing: 6

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 6
                    Item {
                        objectName: "sortStatusMark-" + shown.mark
                        Layout.preferredWidth: sortBlock.markSide
                        Layout.preferredHeight: sortBlock.markSide
                        BusyIndicator {
                            anchors.centerIn: parent
                            width: sortBlock.markSide + 4
                            height: width
                            padding: 0
                            visible: shown.mark === "spinner"
                            running: visible
                            Accessible.ignored: true
                        }
                        SymbolImage {
                            anchors.centerIn: parent
                            visible: shown.mark !== "spinner"
                            name: shown.mark === "done" ? "checkmark.circle.fill"
                                                        : "exclamationmark.triangle.fill"
                            pointSize: 13 * sortBlock.zoom
                            color: shown.mark === "done" ? Theme.green : Theme.orange
                        }
                    }
                    Text {
                        objectName: "sortStatusTitle"
                        Layout.fillWidth: true
                        text: shown.title
                        textFormat: Text.PlainText
                        maximumLineCount: 1
                        elide: Text.ElideRight
                        color: Theme.foreground
                        font: HomeFonts.font("callout", sortBlock.zoom, Font.DemiBold)
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    // The close mark: 13 points wide in the row, its hit square 20 points.
                    AbstractButton {
                        id: closeMark
                        objectName: "sortStatusDismiss"
                        visible: shown.closes
                        Layout.preferredWidth: 20 * sortBlock.zoom
                        Layout.preferredHeight: 20 * sortBlock.zoom
                        Layout.leftMargin: -3.5
                        Layout.rightMargin: -3.5
                        Layout.topMargin: -3
                        Layout.bottomMargin: -3
                        padding: 0
                        focusPolicy: Qt.NoFocus
                        hoverEnabled: true
                        text: shown.dismissText
                        Accessible.role: Accessible.Button
                        Accessible.name: text
                        Accessible.onPressAction: shown.dismiss()
                        onClicked: shown.dismiss()
                        background: Item {}
                        contentItem: Item {
                            SymbolImage {
                                anchors.centerIn: parent
                                name: "xmark.circle.fill"
                                pointSize: 13 * sortBlock.zoom
                                color: Theme.secondary
                                opacity: closeMark.hovered ? 0.85 : 0.5
                                Behavior on opacity {
                                    NumberAnimation {
                                        duration: MotionPreference.reduceMotion ? 0 : 120
                                        easing.type: Easing.OutCubic
                                    }
                                }
                            }
                        }
                        HoverHandler { cursorShape: Qt.PointingHandCursor }
                        MessageTooltipPresenter {
                            text: closeMark.text
                            hovered: closeMark.hovered
                            edge: Qt.BottomEdge
                        }
                    }
                }

                ProgressBar {
                    objectName: "sortStatusProgress"
                    visible: shown.showsProgress
                    Layout.fillWidth: true
                    // The small bar of a sidebar, not the style's full-height one.
                    Layout.preferredHeight: 6
                    from: 0
                    to: 1
                    value: shown.progress
                    Accessible.name: shown.title
                }
                Text {
                    objectName: "sortStatusDetail"
                    visible: text !== ""
                    Layout.fillWidth: true
                    text: shown.detail
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.secondary
                    font: HomeFonts.font("callout", sortBlock.zoom)
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                // "Undo", or "Try Again" for a failed run.
                AbstractButton {
                    id: action
                    objectName: "sortStatusAction"
                    padding: 0
                    focusPolicy: Qt.NoFocus
                    hoverEnabled: true
                    text: shown.buttonText
                    Accessible.role: Accessible.Button
                    Accessible.name: text
                    Accessible.onPressAction: shown.press()
                    onClicked: shown.press()
                    background: Item {}
                    contentItem: ControlText {
                        color: Theme.accent
                        opacity: action.pressed ? 0.6 : 1
                        font: HomeFonts.font("callout", sortBlock.zoom, Font.Medium)
                        horizontalAlignment: Text.AlignLeft
                        verticalAlignment: Text.AlignTop
                        elide: Text.ElideNone
                    }
                    HoverHandler { cursorShape: Qt.PointingHandCursor }
                }
            }
        }
    }
}
