import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Settings.Sections
import Torvane.Settings.Versions

// One line of the version card, as the pane's line model gives it: a section heading (the Data
// heading with its two buttons), a selectable line (the state, a worker, a setting, a flag: a
// button named by its text, tinted while selected), or a line that only aligns a text under the
// values (the state's description, "Nothing to choose"). Texts are the runtime's, drawn plain.
Item {
    id: line
    required property string key
    required property string kind
    required property string first
    required property string firstStyle
    required property string value
    required property string valueStyle
    required property string about
    required property string aboutStyle
    required property string help
    required property bool selected
    required property bool divider
    property VersionsPaneModel pane
    property bool focusedCard: false
    property real gap: 10

    readonly property bool heading: kind === "heading" || kind === "dataHeading"
    readonly property bool selectable: kind === "state" || kind === "worker"
                                       || kind === "setting" || kind === "flag"
    // The description beside a worker is in the proportional face; the others are captions.
    readonly property bool plainAbout: kind === "worker"
    // The Data heading's ⓘ button, which the card's data popover is attached to.
    readonly property Item whereButton: kind === "dataHeading" && body.item
                                        ? body.item.whereButton : null

    objectName: "versionLine_" + key
    implicitHeight: body.item ? body.item.implicitHeight : 0
    // The line's own part only: a card of hundreds of lines makes no buttons it does not show.
    readonly property Item shown: body.item

    function tone(style) {
        if (style === "tint")
            return Theme.accent
        if (style === "secondary")
            return Theme.secondary
        if (style === "tertiary")
            return Theme.tertiary
        return Theme.foreground
    }

    // ---- a section heading ----
    Component {
        id: headingPart
        Column {
            id: headingBox
            readonly property Item whereButton: buttons.item ? buttons.item.where : null
            width: line.width
            Item { width: 1; height: line.divider ? 14 : 0 }
            Rectangle {
                visible: line.divider
                x: 8
                width: parent.width - 16
                height: 1
                color: Theme.separator
            }
            Item { width: 1; height: line.kind === "dataHeading" ? 18 : 10 }
            RowLayout {
                x: 8
                width: parent.width - 16
                spacing: Theme.spacing
                Text {
                    id: title
                    text: line.first.toUpperCase()
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.caption - 1
                    font.weight: Font.DemiBold
                    font.letterSpacing: 0.5
                    color: Theme.secondary
                    Accessible.role: Accessible.Heading
                    Accessible.name: line.first
                    Accessible.description: line.help
                    HoverHandler { id: titleHover }
                    ToolTip.visible: line.help !== "" && titleHover.hovered
                    ToolTip.text: line.help
                }
                Item { Layout.fillWidth: true; implicitHeight: 1 }
                Loader {
                    id: buttons
                    active: line.kind === "dataHeading"
                    sourceComponent: Row {
                        readonly property Item where: where
                        spacing: Theme.spacing
                        SectionButton {
                            id: where
                            objectName: "versionsWhereState"
                            text: "Where state is kept"
                            symbol: "info.circle"
                            iconOnly: true
                            focusPolicy: Qt.NoFocus
                            tip: "Where state is kept, and which workers read and write it"
                            Accessible.description: tip
                            onClicked: line.pane.showingParts = !line.pane.showingParts
                        }
                        SectionButton {
                            objectName: "versionsSaveSnapshot"
                            text: "Save a snapshot\u2026"
                            symbol: "square.and.arrow.down"
                            iconOnly: true
                            focusPolicy: Qt.NoFocus
                            enabled: !line.pane.edited
                            tip: line.pane.edited ? "Save or discard your changes first." : "Save a snapshot"
                            Accessible.description: tip
                            onClicked: line.pane.promptSnapshot()
                        }
                    }
                }
            }
            Item { width: 1; height: 2 }
        }
    }

    // ---- a selectable line ----
    Component {
        id: buttonPart
        AbstractButton {
            id: button
            width: line.width
            focusPolicy: Qt.NoFocus
            hoverEnabled: true
            leftPadding: 8
            rightPadding: 8
            topPadding: 2
            bottomPadding: 2
            text: [line.first.trim(), line.value, line.about].filter(t => t !== "").join(" ")
            Accessible.role: Accessible.Button
            Accessible.name: text
            Accessible.description: line.help
            Accessible.onPressAction: if (enabled) clicked()
            onClicked: line.pane.press(line.key)
            ToolTip.visible: line.help !== "" && hovered
            ToolTip.text: line.help
            ToolTip.delay: 600
            background: Rectangle {
                radius: 4
                color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b,
                               line.selected ? (line.focusedCard ? 0.16 : 0.07) : 0)
            }
            contentItem: Item {
                implicitHeight: Math.max(firstText.implicitHeight,
                                         aboutText.visible ? aboutText.y + aboutText.implicitHeight : 0)
                Text {
                    id: firstText
                    text: line.first
                    textFormat: Text.PlainText
                    font.family: Theme.monospaceFamily
                    font.pixelSize: Theme.callout
                    color: line.tone(line.firstStyle)
                }
                Text {
                    id: valueText
                    visible: line.value !== ""
                    x: firstText.width + line.gap
                    anchors.baseline: firstText.baseline
                    text: line.value
                    textFormat: Text.PlainText
                    font.family: Theme.monospaceFamily
                    font.pixelSize: Theme.callout
                    color: line.tone(line.valueStyle)
                }
                Text {
                    id: aboutText
                    visible: line.about !== ""
                    x: (valueText.visible ? valueText.x + valueText.width : firstText.width) + line.gap
                    width: Math.max(40, parent.width - x)
                    anchors.baseline: firstText.baseline
                    text: line.about
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.family: Theme.fontFamily
                    font.pixelSize: line.plainAbout ? Theme.callout : Theme.caption
                    color: line.tone(line.aboutStyle)
                }
            }
        }
    }

    // ---- a text aligned under the values ----
    Component {
        id: asidePart
        Item {
            id: aside
            x: 8
            width: line.width - 16
            implicitHeight: Math.max(pad.implicitHeight, asideText.y + asideText.implicitHeight)
            Text {
                id: pad
                text: line.first
                textFormat: Text.PlainText
                font.family: Theme.monospaceFamily
                font.pixelSize: Theme.callout
                Accessible.ignored: true
            }
            Text {
                id: asideText
                x: pad.width + line.gap
                width: Math.max(40, parent.width - x)
                anchors.baseline: pad.baseline
                text: line.about
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: Theme.caption
                color: line.tone(line.aboutStyle)
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }

    Loader {
        id: body
        width: parent.width
        sourceComponent: line.heading ? headingPart : (line.selectable ? buttonPart : asidePart)
    }
}
