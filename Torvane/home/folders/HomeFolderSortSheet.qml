import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Home
import Torvane.Home.Folders

// The review of the folders proposed for the chats in Other, as a modal sheet of 540 × 560: the
// proposals taken once when it opens, grouped under their folders, each row with its check box
// and a chip that picks another folder; "Cancel" (and Escape) sends nothing, the confirm (and
// Return while it is enabled) moves every choice at once. Closing it, by either, clears the
// folder model's `sortingSheet`. The sheet keeps the system's type sizes, not the Home's zoom.
Item {
    id: host

    property QtObject model: null
    property QtObject organization: null
    property real zoom: 1
    readonly property alias dialog: sheet
    readonly property alias state: sheetState

    HomeFolderSortSheetState {
        id: sheetState
        model: host.model
        organization: host.organization
    }

    // The proposals are taken once, when the sheet first has both models.
    readonly property bool ready: model !== null && organization !== null
    function present() {
        if (!ready || sheet.visible)
            return
        sheetState.take()
        sheet.open()
    }
    onReadyChanged: present()
    Component.onCompleted: present()

    Dialog {
        id: sheet
        objectName: "folderSortSheet"
        modal: true
        Overlay.modal: ModalBackdrop {}
        focus: true
        anchors.centerIn: Overlay.overlay
        width: 540
        height: 560
        padding: 0
        topPadding: 0
        bottomPadding: 0
        closePolicy: Popup.CloseOnEscape
        onClosed: if (host.organization) host.organization.sortingSheet = false
        Component.onCompleted: contentColumn.forceActiveFocus()

        background: Rectangle {
            color: Theme.background
            radius: 10
            border.width: 1
            border.color: Theme.separator
        }

        contentItem: ColumnLayout {
            id: contentColumn
            spacing: 0
            focus: true
            Accessible.role: Accessible.Dialog
            Accessible.name: "Sort into folders"
            // Return confirms only while the confirm button can.
            Keys.onReturnPressed: confirmButton.act()
            Keys.onEnterPressed: confirmButton.act()

            ColumnLayout {
                Layout.fillWidth: true
                Layout.margins: 20
                spacing: 4
                Text {
                    objectName: "folderSortTitle"
                    text: "Sort into folders"
                    textFormat: Text.PlainText
                    color: Theme.foreground
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.title2
                    font.weight: Font.DemiBold
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Text {
                    objectName: "folderSortHeader"
                    Layout.fillWidth: true
                    text: sheetState.header
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.secondary
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.body
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
            Rectangle { Layout.fillWidth: true; height: 1; color: Theme.separator }

            ScrollView {
                id: scroller
                objectName: "folderSortList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                ScrollBar.vertical.policy: ScrollBar.AlwaysOn
                contentWidth: availableWidth

                Column {
                    x: 20
                    y: 16
                    width: scroller.availableWidth - 40
                    spacing: 18
                    // The list's vertical padding below the last group.
                    bottomPadding: 32

                    Repeater {
                        model: sheetState.groups
                        delegate: Column {
                            id: group
                            required property var modelData
                            readonly property bool allOn:
                                sheetState.groupAllOn(modelData.folderID, sheetState.revision)
                            width: parent.width
                            spacing: 2

                            RowLayout {
                                width: parent.width
                                spacing: 6
                                HomeFolderIcon {
                                    organization: host.organization
                                    hasFolder: true
                                    colorIndex: group.modelData.color
                                    pointSize: Theme.headline
                                }
                                Text {
                                    text: group.modelData.name
                                    textFormat: Text.PlainText
                                    color: Theme.foreground
                                    font.family: Theme.fontFamily
                                    font.pixelSize: Theme.headline
                                    font.weight: Font.DemiBold
                                    Accessible.role: Accessible.Heading
                                    Accessible.name: text
                                }
                                Text {
                                    text: String(group.modelData.count)
                                    textFormat: Text.PlainText
                                    color: Theme.secondary
                                    font.family: Theme.fontFamily
                                    font.pixelSize: Theme.headline
                                }
                                Item { Layout.fillWidth: true }
                                AbstractButton {
                                    id: flip
                                    objectName: "folderSortFlip-" + group.modelData.folderID
                                    text: group.allOn ? "Uncheck All" : "Check All"
                                    Accessible.role: Accessible.Button
                                    Accessible.name: text + " " + group.modelData.name
                                    Accessible.onPressAction: sheetState.flipGroup(group.modelData.folderID)
                                    onClicked: sheetState.flipGroup(group.modelData.folderID)
                                    contentItem: ControlText {
                                        color: Theme.accent
                                        font.family: Theme.fontFamily
                                        font.pixelSize: Theme.callout
                                        horizontalAlignment: Text.AlignLeft
                                        verticalAlignment: Text.AlignTop
                                        elide: Text.ElideNone
                                    }
                                    background: Item {}
                                    HoverHandler { cursorShape: Qt.PointingHandCursor }
                                }
                            }
                            Item { width: 1; height: 4 }

                            Repeater {
                                model: group.modelData.rows
                                delegate: HomeFolderSortRow {
                                    required property string modelData
                                    width: group.width
                                    chatID: modelData
                                    sheet: sheetState
                                    organization: host.organization
                                }
                            }
                        }
                    }
                }
            }

            Rectangle { Layout.fillWidth: true; height: 1; color: Theme.separator }

            RowLayout {
                Layout.fillWidth: true
                Layout.margins: 16
                spacing: 8
                Text {
                    text: "Unchecked chats stay in Other."
                    textFormat: Text.PlainText
                    color: Theme.tertiary
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.callout
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Item { Layout.fillWidth: true }
                Button {
                    objectName: "folderSortCancel"
                    text: "Cancel"
                    Accessible.name: text
                    Accessible.onPressAction: sheet.close()
                    onClicked: sheet.close()
                }
                Button {
                    id: confirmButton
                    objectName: "folderSortConfirm"
                    text: sheetState.confirmText
                    contentItem: ControlText {}
                    enabled: sheetState.canConfirm
                    highlighted: true
                    Accessible.name: text
                    Accessible.onPressAction: act()
                    onClicked: act()
                    function act() {
                        if (sheetState.confirm())
                            sheet.close()
                    }
                }
            }
        }
    }
}
