import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Settings.Versions

// "Where state is kept": each data part with the workers that read and write it as the card's
// edits have them, and the other files, under the Data heading's ⓘ button. Open while the
// pane's `showingParts` is set; closing it clears the flag.
Popup {
    id: popover
    required property VersionsPaneModel pane
    property Item anchorItem: null

    objectName: "versionsDataPopover"
    parent: anchorItem
    // Its trailing edge on the button's.
    x: anchorItem ? anchorItem.width - width : 0
    y: anchorItem ? anchorItem.height + 4 : 0
    width: 520
    height: Math.min(520, body.implicitHeight + topPadding + bottomPadding)
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent

    readonly property bool showing: pane.showingParts
    onShowingChanged: showing ? open() : close()
    onClosed: pane.showingParts = false

    background: Rectangle {
        color: Theme.controlBackground
        radius: Theme.radiusCard
        border.width: 0.5
        border.color: Theme.separator
    }
    contentItem: ScrollView {
        id: scroller
        clip: true
        contentWidth: availableWidth
        ScrollBar.vertical.policy: ScrollBar.AlwaysOn
        ControlRole.role: Accessible.Dialog
        Accessible.name: "Where state is kept"

        ColumnLayout {
            id: body
            width: scroller.availableWidth
            spacing: 4
            Item { implicitHeight: 8 }
            Text {
                Layout.leftMargin: 8
                Layout.rightMargin: 8
                text: "Where state is kept"
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.headline
                font.weight: Font.DemiBold
                color: Theme.foreground
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                Layout.fillWidth: true
                Layout.leftMargin: 8
                Layout.rightMargin: 8
                text: "What each worker reads and writes follows its settings. Change them on the worker\u2019s row."
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: Theme.caption
                color: Theme.secondary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Repeater {
                model: popover.pane.stored
                delegate: RowLayout {
                    id: row
                    required property string key
                    required property string name
                    required property string about
                    required property var lines
                    required property string help
                    objectName: "versionsStored_" + key
                    Layout.fillWidth: true
                    Layout.leftMargin: 8
                    Layout.rightMargin: 8
                    Layout.topMargin: 4
                    spacing: 10
                    Text {
                        id: partName
                        Layout.alignment: Qt.AlignTop
                        text: row.name
                        textFormat: Text.PlainText
                        font.family: Theme.monospaceFamily
                        font.pixelSize: Theme.callout
                        color: Theme.foreground
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text.trim()
                        Accessible.description: row.help
                        HoverHandler { id: partHover }
                        ToolTip.visible: row.help !== "" && partHover.hovered
                        ToolTip.text: row.help
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignTop
                        Layout.topMargin: 1
                        spacing: 1
                        Text {
                            Layout.fillWidth: true
                            text: row.about
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.caption
                            color: Theme.secondary
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                        Repeater {
                            model: row.lines
                            delegate: Text {
                                required property string modelData
                                Layout.fillWidth: true
                                text: modelData
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.caption
                                color: Theme.tertiary
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                            }
                        }
                    }
                }
            }
            Item { implicitHeight: 8 }
        }
    }
}
