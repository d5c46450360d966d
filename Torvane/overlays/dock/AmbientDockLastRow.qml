import QtQuick
import QtQuick.Controls
import Torvane.Kit
import Torvane.Overlays
import Torvane.Onboarding.Anchors

// The rail's last row, at its corner end: the Home half on the screen-edge side (the product's
// face, asleep while the screen is not observed, and "Home") and the Ask half on the inner side,
// a hairline between them. Folded, only the face stays: the Ask half and the hairline are
// transparent and the Ask half is off the accessibility tree, while "Open Home" stays pressable.
Item {
    id: last

    property Item rail: null
    readonly property AmbientDockModel dock: rail ? rail.model : null
    readonly property bool isLeft: rail ? rail.isLeft : true
    readonly property real openness: rail ? rail.openness : 0
    // Only the top and bottom are used: 4 toward the corner end, the divider's gap toward the
    // items.
    readonly property var reach: rail ? AmbientDockRail.reach(rail.isLeft, rail.isTop, 4,
                                                              rail.dividerGap)
                                      : ({top: 0, left: 0, bottom: 0, right: 0})
    readonly property real halfWidth: (width + 6 - 1) / 2
    readonly property bool isTop: rail ? rail.isTop : false

    // The surface's rounding on the corner end, on the left side or the right one.
    function cornerAt(left) {
        const r = 18
        return {topLeft: isTop && left ? r : 0, topRight: isTop && !left ? r : 0,
                bottomLeft: !isTop && left ? r : 0, bottomRight: !isTop && !left ? r : 0}
    }

    // The label of a half: the label font at medium weight, upper case, one line.
    component HalfLabel: Text {
        textFormat: Text.PlainText
        color: Theme.foreground
        font.family: Theme.fontFamily
        font.pixelSize: last.rail ? last.rail.fontSize : 13
        font.weight: Font.Medium
        font.capitalization: Font.AllUppercase
        maximumLineCount: 1
    }

    // The halves reach 6 pt into the rail's inner margin.
    Item {
        id: halves
        x: last.isLeft ? 0 : -6
        width: last.width + 6
        height: last.height

        AbstractButton {
            id: home
            objectName: "dockOpenHome"
            x: last.isLeft ? 0 : halves.width - width
            width: last.halfWidth
            height: halves.height
            padding: 0
            hoverEnabled: true
            focusPolicy: Qt.NoFocus
            Accessible.role: Accessible.Button
            Accessible.name: "Open Home"
            onClicked: if (last.dock) last.dock.openHome()
            background: DockRowLight {
                isHovered: home.hovered
                reach: ({top: last.reach.top, bottom: last.reach.bottom,
                         left: last.isLeft ? 4 : 0, right: last.isLeft ? 0 : 4})
                // It meets the surface's corner on the screen-edge side of the corner end.
                corners: last.cornerAt(last.isLeft)
            }
            contentItem: Item {
                Row {
                    spacing: last.rail ? last.rail.iconGap : 2
                    layoutDirection: last.isLeft ? Qt.LeftToRight : Qt.RightToLeft
                    x: last.isLeft ? 0 : parent.width - width
                    anchors.verticalCenter: parent.verticalCenter
                    Item {
                        objectName: "homeIcon"
                        width: 36
                        height: 24
                        TorvaneFace {
                            anchors.centerIn: parent
                            hops: false
                            asleep: last.rail !== null && last.rail.recordingPaused
                            pointSize: 16
                        }
                    }
                    HalfLabel {
                        objectName: "homeLabel"
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Home"
                        opacity: last.openness
                    }
                }
            }
            HoverHandler {
                cursorShape: Qt.PointingHandCursor
            }
        }
        Rectangle {
            objectName: "lastRowDivider"
            x: last.halfWidth
            y: -last.reach.top
            width: 1
            height: halves.height + last.reach.top + last.reach.bottom
            color: Theme.separator
            opacity: last.openness
        }
        AbstractButton {
            id: ask
            objectName: "dockAsk"
            x: last.isLeft ? halves.width - width : 0
            width: last.halfWidth
            height: halves.height
            padding: 0
            hoverEnabled: true
            focusPolicy: Qt.NoFocus
            Accessible.role: Accessible.Button
            Accessible.name: "Ask Torvane"
            Accessible.ignored: !(last.rail && last.rail.showsLabels)
            onClicked: if (last.dock) last.dock.ask("pill", false)
            // The Ask half as the walkthrough finds it.
            FirstSuggestionAnchor {
                target: FirstSuggestionTargets.askRow()
            }
            background: DockRowLight {
                isHovered: ask.hovered
                reach: ({top: last.reach.top, bottom: last.reach.bottom,
                         left: last.isLeft ? 0 : 4, right: last.isLeft ? 4 : 0})
                // It meets the surface's corner on the inner side of the corner end.
                corners: last.cornerAt(!last.isLeft)
            }
            contentItem: Item {
                Row {
                    objectName: "askContent"
                    spacing: last.rail ? last.rail.iconGap : 2
                    layoutDirection: last.isLeft ? Qt.LeftToRight : Qt.RightToLeft
                    opacity: last.openness
                    anchors.centerIn: parent
                    anchors.horizontalCenterOffset: last.rail ? last.rail.state.askInkShift : 0
                    Item {
                        width: 36
                        height: 24
                        SymbolImage {
                            anchors.centerIn: parent
                            name: "square.and.pencil"
                            pointSize: 14
                            color: Theme.foreground
                        }
                    }
                    HalfLabel {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Ask"
                    }
                }
            }
            HoverHandler {
                cursorShape: Qt.PointingHandCursor
            }
        }
    }
}
