import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Settings.Sections
import Torvane.Settings.Versions

// "All versions": every version the runtime knows, the running one marked, each with "Run" and,
// for the user's own, "More" (copy as code, delete); then the saved snapshots, each with
// "Delete…". Disabled while the pane is busy; every change goes through the pane's request.
ColumnLayout {
    id: list
    required property VersionsPaneModel pane

    objectName: "versionsList"
    enabled: !pane.busy
    spacing: 0

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: rows.implicitHeight + 16
        radius: 10
        color: Theme.translucentFill
        ColumnLayout {
            id: rows
            x: 8
            y: 8
            width: parent.width - 16
            spacing: 0
            Repeater {
                model: list.pane.listed
                delegate: RowLayout {
                    id: row
                    required property string name
                    required property bool running
                    required property string problem
                    required property string problemHelp
                    required property string description
                    required property string origin
                    required property bool runEnabled
                    required property string runHelp
                    required property bool mine
                    required property string deleteLabel
                    required property bool deleteEnabled
                    required property bool note
                    objectName: "versionsListed_" + name
                    Layout.fillWidth: true
                    Layout.leftMargin: 8
                    Layout.rightMargin: 8
                    Layout.topMargin: 6
                    Layout.bottomMargin: 6
                    spacing: 10

                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 1
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 6
                            Text {
                                text: row.name
                                textFormat: Text.PlainText
                                font.family: Theme.monospaceFamily
                                font.pixelSize: Theme.callout
                                font.weight: Font.DemiBold
                                color: Theme.foreground
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                            }
                            Rectangle {
                                Layout.alignment: Qt.AlignLeft
                                visible: row.running
                                implicitWidth: badge.implicitWidth + 12
                                implicitHeight: badge.implicitHeight + 2
                                radius: height / 2
                                color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.15)
                                Text {
                                    id: badge
                                    objectName: "versionsRunning"
                                    anchors.centerIn: parent
                                    text: "Running"
                                    textFormat: Text.PlainText
                                    font.family: Theme.fontFamily
                                    font.pixelSize: Theme.caption
                                    color: Theme.accent
                                    Accessible.role: Accessible.StaticText
                                    Accessible.name: text
                                }
                            }
                            Item { Layout.fillWidth: true; implicitHeight: 1 }
                        }
                        Text {
                            id: sub
                            readonly property bool broken: row.problem !== ""
                            visible: text !== ""
                            Layout.fillWidth: true
                            text: broken ? row.problem : row.description
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.callout
                            color: broken ? Theme.orange : Theme.secondary
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                            Accessible.description: broken ? row.problemHelp : row.description
                            HoverHandler { id: subHover }
                            ToolTip.visible: subHover.hovered
                            ToolTip.text: broken ? row.problemHelp : row.description
                        }
                    }
                    Text {
                        text: row.origin
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.callout
                        color: Theme.secondary
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    Item {
                        implicitWidth: Math.max(40, run.implicitWidth)
                        implicitHeight: run.implicitHeight
                        SectionButton {
                            id: run
                            objectName: "versionsRun_" + row.name
                            anchors.centerIn: parent
                            visible: !row.running
                            text: "Run"
                            enabled: row.runEnabled
                            tip: row.runHelp
                            Accessible.description: row.runHelp
                            onClicked: list.pane.runVersion(row.name, "run")
                        }
                    }
                    Item {
                        visible: row.mine
                        implicitWidth: 16
                        implicitHeight: 16
                        AbstractButton {
                            id: more
                            objectName: "versionsListMore_" + row.name
                            readonly property Menu menu: menu
                            anchors.fill: parent
                            text: "More"
                            focusPolicy: Qt.NoFocus
                            hoverEnabled: true
                            ControlRole.role: Accessible.ButtonMenu
                            Accessible.name: text
                            Accessible.description: row.name
                            Accessible.onPressAction: if (enabled) clicked()
                            onClicked: menu.opened ? menu.close() : menu.popup(more, more.width - menu.width, more.height)
                            contentItem: SymbolImage {
                                name: "ellipsis.circle"
                                pointSize: Theme.body
                                color: more.hovered ? Theme.foreground : Theme.secondary
                            }
                            background: Item {}
                            Menu {
                                id: menu
                                objectName: "versionsListMenu_" + row.name
                                // Qt Quick Controls 6.4 keeps the places of items shown or hidden
                                // while the menu was closed; it lays them out anew on opening.
                                onAboutToShow: contentItem.forceLayout()
                                MenuItem {
                                    enabled: false
                                    text: row.name
                                    contentItem: ControlText {}
                                    Accessible.name: text
                                }
                                MenuItem {
                                    objectName: "versionsCopy_" + row.name
                                    text: "Copy as code"
                                    contentItem: ControlText {}
                                    Accessible.name: text
                                    Accessible.description: "Copies the workers and settings, without the data choice."
                                    ToolTip.visible: hovered
                                    ToolTip.text: Accessible.description
                                    onTriggered: list.pane.copyAsCode(row.name)
                                }
                                MenuItem {
                                    objectName: "versionsDelete_" + row.name
                                    text: row.deleteLabel
                                    enabled: row.deleteEnabled
                                    contentItem: ControlText { color: Theme.red }
                                    Accessible.name: text
                                    // The row goes with the deletion, this item with it: the menu
                                    // closes first, as Qt Quick Controls 6.4 leaves a menu open
                                    // whose item is destroyed during its own click.
                                    onTriggered: {
                                        const name = row.name
                                        menu.dismiss()
                                        Qt.callLater(list.pane.deleteVersion, name)
                                    }
                                }
                                MenuItem {
                                    visible: row.note
                                    height: visible ? implicitHeight : 0
                                    enabled: false
                                    text: "Save or discard your changes first."
                                    contentItem: ControlText {}
                                    Accessible.name: text
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    // The saved snapshots.
    Text {
        visible: list.pane.snapshots.count > 0
        Layout.leftMargin: 8
        Layout.topMargin: 8
        Layout.bottomMargin: 2
        text: "SNAPSHOTS"
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: Theme.caption - 1
        font.weight: Font.DemiBold
        font.letterSpacing: 0.5
        color: Theme.secondary
        Accessible.role: Accessible.Heading
        Accessible.name: "Snapshots"
    }
    Rectangle {
        objectName: "versionsSnapshots"
        visible: list.pane.snapshots.count > 0
        Layout.fillWidth: true
        Layout.topMargin: 0
        implicitHeight: snaps.implicitHeight + 16
        radius: 10
        color: Theme.translucentFill
        ColumnLayout {
            id: snaps
            x: 8
            y: 8
            width: parent.width - 16
            spacing: 0
            Repeater {
                model: list.pane.snapshots
                delegate: RowLayout {
                    id: snap
                    required property string name
                    Layout.fillWidth: true
                    Layout.leftMargin: 8
                    Layout.rightMargin: 8
                    Layout.topMargin: 4
                    Layout.bottomMargin: 4
                    Text {
                        Layout.fillWidth: true
                        text: snap.name
                        textFormat: Text.PlainText
                        font.family: Theme.monospaceFamily
                        font.pixelSize: Theme.callout
                        color: Theme.foreground
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    SectionButton {
                        objectName: "versionsDeleteSnapshot_" + snap.name
                        text: "Delete\u2026"
                        destructive: true
                        iconOnly: false
                        flat: true
                        Accessible.description: snap.name
                        onClicked: list.pane.deleteSnapshot(snap.name)
                    }
                }
            }
        }
    }
}
