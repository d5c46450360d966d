import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Home
import Torvane.Home.Folders

// One proposal of the review sheet: its check box, the chat's title and relative date (half
// transparent while unchecked), and the chip of the folder it goes to, whose menu picks another
// folder. A click anywhere else on the row flips its check box.
Rectangle {
    id: row

    property string chatID
    property QtObject sheet: null
    property QtObject organization: null
    readonly property var shown: sheet ? sheet.row(chatID, sheet.revision) : ({})
    readonly property bool on: shown.on === true

    objectName: "folderSortRow-" + chatID
    implicitHeight: layout.implicitHeight + 10
    radius: 7
    color: Qt.rgba(Theme.foreground.r, Theme.foreground.g, Theme.foreground.b, 0.03)

    // Beneath the check box and the chip, which take their own clicks first.
    MouseArea {
        anchors.fill: parent
        onClicked: row.sheet.toggle(row.chatID)
    }

    RowLayout {
        id: layout
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        anchors.topMargin: 5
        anchors.bottomMargin: 5
        spacing: 10

        CheckBox {
            id: check
            objectName: "folderSortCheck-" + row.chatID
            padding: 0
            checked: row.on
            // Acts on the value: the bus's toggle changes `checked` without `toggled`.
            onCheckedChanged: if (checked !== row.on) row.sheet.setOn(row.chatID, checked)
            Accessible.name: row.shown.title !== undefined ? row.shown.title : ""
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 1
            opacity: row.on ? 1 : 0.5
            Text {
                objectName: "folderSortTitle-" + row.chatID
                Layout.fillWidth: true
                text: row.shown.title !== undefined ? row.shown.title : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.foreground
                font.family: Theme.fontFamily
                font.pixelSize: Theme.body
                // A title cut short is shown whole under the pointer, as the check box's name
                // reads it.
                ToolTip.visible: titlePointer.hovered && truncated
                ToolTip.text: text
                ToolTip.delay: 600
                HoverHandler { id: titlePointer }
            }
            Text {
                text: row.shown.date !== undefined ? row.shown.date : ""
                textFormat: Text.PlainText
                color: Theme.secondary
                font.family: Theme.fontFamily
                font.pixelSize: Theme.caption
            }
        }
        Item { Layout.minimumWidth: 8; Layout.fillWidth: false; implicitWidth: 8 }

        AbstractButton {
            id: chip
            objectName: "folderSortChip-" + row.chatID
            enabled: row.on
            opacity: row.on ? 1 : 0.5
            implicitHeight: 24
            implicitWidth: chipRow.implicitWidth + 16
            ControlRole.role: Accessible.ButtonMenu
            Accessible.name: (row.shown.name !== undefined ? row.shown.name : "") + ", "
                             + (row.shown.title !== undefined ? row.shown.title : "")
            Accessible.onPressAction: openMenu()
            onClicked: openMenu()
            function openMenu() {
                if (enabled)
                    menu.popup(chip, 0, chip.height)
            }
            background: Rectangle {
                radius: height / 2
                color: Qt.rgba(Theme.foreground.r, Theme.foreground.g, Theme.foreground.b,
                               chip.hovered ? 0.12 : 0.06)
            }
            contentItem: Item {
                RowLayout {
                    id: chipRow
                    anchors.centerIn: parent
                    spacing: 5
                    HomeFolderIcon {
                        organization: row.organization
                        hasFolder: true
                        colorIndex: row.shown.color !== undefined ? row.shown.color : 0
                        pointSize: 12
                    }
                    Text {
                        text: row.shown.name !== undefined ? row.shown.name : ""
                        textFormat: Text.PlainText
                        maximumLineCount: 1
                        color: Theme.foreground
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.callout
                    }
                    SymbolImage {
                        name: "chevron.up.chevron.down"
                        pointSize: 9
                        color: Theme.secondary
                        Accessible.ignored: true
                    }
                }
            }
            HoverHandler { cursorShape: chip.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor }
        }
    }

    Menu {
        id: menu
        objectName: "folderSortMenu-" + row.chatID
        Instantiator {
            model: row.sheet ? row.sheet.folders : []
            delegate: MenuItem {
                required property var modelData
                text: modelData.name
                contentItem: ControlText {}
                checkable: true
                checked: modelData.folderID === row.shown.folderID
                icon.source: row.organization
                             ? HomeFolderImages.folderImage(row.organization.folderPaletteName,
                                                            modelData.color, Theme.isDark,
                                                            Theme.accent)
                             : ""
                icon.color: "transparent"
                onTriggered: {
                    row.sheet.choose(row.chatID, modelData.folderID)
                    checked = Qt.binding(() => modelData.folderID === row.shown.folderID)
                }
            }
            onObjectAdded: (index, object) => menu.insertItem(index, object)
            onObjectRemoved: (index, object) => menu.removeItem(object)
        }
    }
}
