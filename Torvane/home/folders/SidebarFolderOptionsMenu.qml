import QtQuick
import QtQuick.Controls
import Torvane.Kit
import Torvane.Home
import Torvane.Home.Folders

// "Folder options" beside the new-folder button: the sidebar's ellipsis, which opens the menu of
// how new chats are filed, whether folder suggestions show on chat rows, and the sort commands.
// The items, their marks, notes and enabled states are the options state's, which follows the
// folder model.
AbstractButton {
    id: button

    // The folder model, and the Home model whose analytics report the choices.
    property QtObject organization: null
    property HomeModel model: null
    property real zoom: 1
    readonly property SidebarFolderOptionsState optionsState: SidebarFolderOptionsState {
        id: options
        organization: button.organization
        model: button.model
    }
    // The menu is made when it first opens, not with every sidebar.
    readonly property Menu menu: menuSlot.item
    readonly property bool menuOpened: menu !== null && menu.opened

    // The item of a kind as the state lists it now, or none while the menu does not offer it.
    function entry(kind) {
        for (const section of options.sections) {
            for (const item of section.items) {
                if (item.kind === kind) {
                    return item
                }
            }
        }
        return null
    }
    function header(index) {
        return options.sections.length > index ? options.sections[index].header : ""
    }

    objectName: "folderOptions"
    text: options.name
    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight
    padding: 0
    // As the new-folder button beside it: a click leaves the keyboard where it was; Tab reaches
    // it, and Space opens the menu, whose filing and sort commands have no other way in.
    focusPolicy: Qt.TabFocus
    hoverEnabled: true
    FocusRing {
        objectName: "folderOptionsFocusRing"
        outset: 0
        shown: button.visualFocus
    }
    ControlRole.role: Accessible.ButtonMenu
    Accessible.name: text
    Accessible.onPressAction: button.clicked()
    onClicked: {
        if (menuOpened) {
            menu.close()
        } else {
            menuSlot.active = true
            menu.popup(button, 0, button.height)
        }
    }
    background: Item {}
    contentItem: SidebarMoreLabel {
        id: label
        hovered: button.hovered || button.menuOpened
        zoom: button.zoom
    }
    // The pointing hand from an area that takes no button and no hover: not a HoverHandler, which
    // this Qt keeps on a list while the pointer rests anywhere in the window (see
    // MessageRowHoverTracking).
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.NoButton
        cursorShape: Qt.PointingHandCursor
    }
    MessageTooltipPresenter {
        text: button.text
        hovered: button.hovered && !button.menuOpened
        edge: Qt.BottomEdge
        alignment: Qt.AlignRight
    }

    component SectionHeader: MenuItem {
        enabled: false
        height: implicitHeight
        font: HomeFonts.font("caption", 1, Font.DemiBold)
        ControlRole.role: Accessible.Heading
        Accessible.name: text
    }
    // A check item with its note on a second line.
    component CheckItem: MenuItem {
        id: check
        property string kind
        readonly property var shownEntry: button.entry(kind)
        property string note: shownEntry ? shownEntry.note : ""
        objectName: "folderOptions-" + kind
        text: shownEntry ? shownEntry.title : ""
        checkable: true
        checked: shownEntry !== null && shownEntry.checked
        enabled: shownEntry !== null && shownEntry.enabled
        Accessible.name: text
        Accessible.description: note
        // The filing items set their filing again also when it is checked already; the
        // suggestions item takes its new state. The mark then follows the model again.
        onTriggered: {
            options.choose(kind, checked)
            checked = Qt.binding(() => shownEntry !== null && shownEntry.checked)
        }
        // Beside the check mark, which the style draws at the item's leading edge.
        contentItem: Column {
            leftPadding: check.indicator ? check.indicator.width + check.spacing : 0
            spacing: 1
            Text {
                text: check.text
                textFormat: Text.PlainText
                color: check.enabled ? Theme.foreground : Theme.tertiary
                font: check.font
            }
            Text {
                width: 280
                text: check.note
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.secondary
                font: HomeFonts.font("caption", 1)
            }
        }
    }
    // A plain item, shown only while the menu offers it.
    component CommandItem: MenuItem {
        property string kind
        readonly property var shownEntry: button.entry(kind)
        objectName: "folderOptions-" + kind
        visible: shownEntry !== null
        height: visible ? implicitHeight : 0
        text: shownEntry ? shownEntry.title : ""
        contentItem: ControlText {}
        enabled: shownEntry !== null && shownEntry.enabled
        onTriggered: options.choose(kind, false)
    }

    Loader {
        id: menuSlot
        active: false
        // No place in the row: the menu shows under the button.
        visible: false
        sourceComponent: Menu {
            id: menu
            objectName: "folderOptionsMenu"
            // As wide as a note of two lines needs, beside the check marks.
            width: 330
            // Qt Quick Controls 6.4 keeps the places of items shown or hidden while the menu was
            // closed; it lays them out anew each time it opens.
            onAboutToShow: contentItem.forceLayout()

            SectionHeader { text: button.header(0) }
            CheckItem { kind: "auto" }
            CheckItem { kind: "manual" }
            MenuSeparator {}
            SectionHeader { text: button.header(1) }
            CheckItem { kind: "suggestions" }
            MenuSeparator {}
            SectionHeader { text: button.header(2) }
            CommandItem { kind: "showProgress" }
            CommandItem { kind: "resortAll" }
            CommandItem { kind: "sortUnfiled" }
        }
    }
}
