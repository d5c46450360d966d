import QtQuick
import QtQuick.Controls
import QtTest
import Torvane.Kit
import Torvane.Home
import Torvane.Home.Folders
import FolderViewsTest

// The sort run's block, the folder options menu, a chat's folder menu, the open chat's folder
// button and the list chrome as a person uses them, on the Home and folder models linked to the
// stand-in host.
Item {
    id: screen
    width: 900
    height: 640

    property real zoom: 1

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }
    HomeFolderSidebarSlot {
        id: slot
        height: parent.height
        model: Probe.home
        organization: Probe.folders
        zoom: screen.zoom
    }
    Item {
        id: pane
        x: 400
        width: 500
        height: parent.height
        HomeOrganizationListChrome {
            id: chrome
            width: parent.width
            model: Probe.home
            organization: Probe.folders
            zoom: screen.zoom
        }
        HomeFolderPaneTint {
            id: tint
            anchors.fill: parent
            organization: Probe.folders
        }
        HomeOrganizationPaneButton {
            id: paneButton
            x: 20
            y: 100
            organization: Probe.folders
            chatID: "c4"
            zoom: screen.zoom
        }
        // A row's folder menu: each filing lights the row.
        Button {
            id: rowButton
            x: 20
            y: 200
            text: "row"
            onClicked: rowMenu.popup(rowButton, 0, rowButton.height)
            Menu {
                id: rowMenu
                HomeFolderMenuItems {
                    id: rowItems
                    menu: rowMenu
                    organization: Probe.folders
                    chatID: "c1"
                    flashes: true
                }
            }
        }
    }

    TestCase {
        name: "FolderStatusAndMenus"
        when: windowShown

        function find(name, from) {
            return findChild(from || screen, name)
        }
        function sidebarState() {
            return find("folderSidebar").sidebarState
        }
        function settle() {
            sidebarState().refresh()
            chrome.chromeState.refresh()
            tint.tintState.refresh()
            wait(50)
        }
        function restart(kind) {
            Probe.restart(kind)
            StatusProbe.restarted()
        }
        function init() {
            restart("books")
            screen.zoom = 1
            settle()
        }
        function cleanup() {
            for (const menu of [find("folderOptionsMenu"), paneButton.menu, rowMenu]) {
                if (menu && menu.visible)
                    menu.close()
            }
            StatusProbe.clearModal()
            mouseMove(screen, 890, 630)
        }
        // The texts of a menu's items in order, "-" for a divider shown; hidden items left out.
        function itemTexts(menu) {
            const out = []
            for (let i = 0; i < menu.count; ++i) {
                const item = menu.itemAt(i)
                if (!item.visible)
                    continue
                out.push(item instanceof MenuSeparator ? "-"
                         : item.text + (item.checked ? "*" : "") + (item.enabled ? "" : "(off)"))
            }
            return out
        }
        function menuItem(menu, text) {
            for (let i = 0; i < menu.count; ++i) {
                if (menu.itemAt(i).text === text)
                    return menu.itemAt(i)
            }
            return null
        }

        function test_theBlockByPhase_data() {
            return [
                {tag: "running", kind: "unfiled", phase: "running", progress: 0.03,
                 title: "Sorting chats in Other\u2026", detail: "", mark: "spinner",
                 button: "Undo", closes: false},
                {tag: "done", kind: "resortAll", phase: "done", progress: 1,
                 title: "All chats re-sorted", detail: "Sorted 1 chat into 1 folder.",
                 mark: "done", button: "Undo", closes: true},
                {tag: "done unfiled", kind: "unfiled", phase: "done", progress: 1,
                 title: "Chats in Other sorted",
                 detail: "Filed 5 chats from Other into 2 folders. 1 stays in Other.",
                 mark: "done", button: "Undo", closes: true, chats: 6, folders: 2, unfiled: 1},
                {tag: "failed", kind: "resortAll", phase: "failed", progress: 0.2,
                 title: "Couldn't sort past chats",
                 detail: "Torvane didn't propose any folders. Try again.", mark: "failed",
                 button: "Try Again", closes: true},
            ]
        }
        function test_theBlockByPhase(data) {
            verify(!find("sortStatus").visible, "no block without a run")
            StatusProbe.showSort(data.kind, data.phase, data.progress, data.chats || 1,
                                 data.folders || 1, data.unfiled || 0)
            settle()
            const block = find("sortStatus")
            tryVerify(() => block.visible)
            compare(find("sortStatusTitle").text, data.title)
            compare(find("sortStatusDetail").text, data.detail)
            compare(find("sortStatusDetail").visible, data.detail !== "")
            verify(find("sortStatusMark-" + data.mark))
            compare(find("sortStatusProgress").visible, data.phase === "running")
            if (data.phase === "running")
                compare(find("sortStatusProgress").value, 0.03)
            compare(find("sortStatusAction").text, data.button)
            compare(find("sortStatusDismiss").visible, data.closes)
            compare(find("sortStatusDetails").Accessible.name, "Show details")
        }

        // The sort run's block and the hint bar make what they hold only while they show, and
        // let it go once they hide; their state stays with the folder model.
        function test_aPartHoldsItsControlsOnlyWhileItShows_data() {
            return [
                {tag: "sort status", part: "sortStatus", control: "sortStatusAction",
                 show: () => StatusProbe.showSort("unfiled", "failed"),
                 hide: () => mouseClick(find("sortStatusDismiss"))},
                {tag: "hint bar", part: "folderHintBar", control: "sortIntoFolders",
                 show: () => { StatusProbe.propose("c4", "work"); StatusProbe.setScopeUnfiled() },
                 hide: () => StatusProbe.setScopeAll()},
            ]
        }
        function test_aPartHoldsItsControlsOnlyWhileItShows(data) {
            const part = find(data.part)
            verify(!part.visible)
            compare(find(data.control, part), null, "made before it shows")
            compare(part.height, 0)
            data.show()
            settle()
            tryVerify(() => part.visible && part.height > 0)
            const control = find(data.control, part)
            verify(control, "not made once shown")
            verify(control.visible)
            verify(control.Accessible.name !== "")
            data.hide()
            settle()
            tryVerify(() => !part.visible && find(data.control, part) === null)
            tryVerify(() => StatusProbe.settled())
            data.show()
            settle()
            tryVerify(() => part.visible && find(data.control, part) !== null, 2000,
                      "made again when it shows again")
        }

        // A click on a button never brings up the progress; anywhere else on the block it does.
        function test_clicksOnTheBlock() {
            StatusProbe.showSort("unfiled", "failed")
            settle()
            const block = find("sortStatus")
            tryVerify(() => block.visible && block.height > 0
                      && find("sortStatusPlace").height === block.height + 2)
            mouseClick(find("sortStatusDismiss"))
            compare(StatusProbe.modal(), "")
            tryVerify(() => !StatusProbe.hasSort(), 2000, "the close mark dismisses the run")
            tryVerify(() => StatusProbe.settled())
            StatusProbe.showSort("unfiled", "failed")
            settle()
            tryVerify(() => block.visible && block.height > 0
                      && find("sortStatusPlace").height === block.height + 2)
            mouseClick(find("sortStatusAction"))
            compare(StatusProbe.modal(), "", "Try Again does not open the modal")
            tryCompare(find("sortStatusTitle"), "text", "Sorting chats in Other\u2026")
            mouseClick(find("sortStatusTitle"))
            compare(StatusProbe.modal(), "sorting")
            StatusProbe.clearModal()
            mouseClick(block, block.width - 4, block.height - 4)
            compare(StatusProbe.modal(), "sorting", "the padding opens it too")
            mouseClick(find("sortStatusAction"))
            tryVerify(() => !StatusProbe.hasSort(), 2000, "Undo takes the run away")
            compare(StatusProbe.modal(), "", "undoing a sort of Other puts the modal away")
        }

        function test_theOptionsMenu() {
            const button = find("folderOptions")
            verify(button)
            compare(button.Accessible.name, "Folder options")
            mouseClick(button)
            const menu = find("folderOptionsMenu")
            tryVerify(() => menu.opened)
            wait(50)
            compare(itemTexts(menu), ["Folder settings(off)", "Auto file*", "Manual file", "-",
                                      "Folder suggestions(off)", "Show folder suggestions*", "-",
                                      "Sort actions(off)", "Re-sort all chats",
                                      "Sort chats in Other"])
            // The checked filing chosen again stays checked.
            mouseClick(menuItem(menu, "Auto file"))
            tryVerify(() => !menu.visible)
            mouseClick(button)
            tryVerify(() => menu.opened)
            wait(50)
            verify(menuItem(menu, "Auto file").checked)
            mouseClick(menuItem(menu, "Show folder suggestions"))
            verify(!Probe.folders.showsSuggestions)
            mouseClick(button)
            tryVerify(() => menu.opened)
            wait(50)
            verify(!menuItem(menu, "Show folder suggestions").checked)
            mouseClick(menuItem(menu, "Sort chats in Other"))
            compare(StatusProbe.modal(), "confirming:unfiled")
            StatusProbe.clearModal()
            // While a run goes, the sort section holds only the progress.
            StatusProbe.showSort("resortAll", "running")
            settle()
            mouseClick(button)
            tryVerify(() => menu.opened)
            wait(50)
            compare(itemTexts(menu).slice(7), ["Sort actions(off)", "Show sorting progress\u2026"])
            mouseClick(menuItem(menu, "Show sorting progress\u2026"))
            compare(StatusProbe.modal(), "sorting")
        }

        // The filing and sort commands live only in this menu, so the keyboard reaches it: Tab
        // from the new-folder button lands on it with its ring, Space opens the menu, Escape
        // closes it and gives the keyboard back to the button; a click leaves the keyboard where
        // it was.
        function test_theOptionsByKeyboard() {
            const button = find("folderOptions")
            const plus = find("newFolder")
            plus.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Tab)
            verify(button.activeFocus, "Tab goes from New Folder to the options")
            verify(find("folderOptionsFocusRing").visible)
            keyClick(Qt.Key_Space)
            const menu = find("folderOptionsMenu")
            tryVerify(() => menu.opened)
            keyClick(Qt.Key_Escape)
            tryVerify(() => !menu.visible)
            tryVerify(() => button.activeFocus, 5000, "the keyboard is back on the options")
            keyClick(Qt.Key_Tab, Qt.ShiftModifier)
            verify(plus.activeFocus, "Shift+Tab goes back to New Folder")
            verify(!find("folderOptionsFocusRing").visible)
            mouseClick(button)
            tryVerify(() => menu.opened)
            menu.close()
            tryVerify(() => !menu.visible)
            verify(!button.activeFocus, "a click leaves the keyboard where it was")
        }

        function test_theOptionsWithoutFoldersOrLink() {
            restart("none")
            settle()
            const button = find("folderOptions")
            mouseClick(button)
            const menu = find("folderOptionsMenu")
            tryVerify(() => menu.opened)
            wait(50)
            verify(!menuItem(menu, "Sort chats in Other").enabled)
            verify(menuItem(menu, "Re-sort all chats").enabled)
            menu.close()
            Probe.link(false)
            settle()
            mouseClick(button)
            tryVerify(() => menu.opened)
            wait(50)
            for (const text of ["Auto file", "Manual file", "Re-sort all chats"])
                verify(!menuItem(menu, text).enabled, text)
            verify(menuItem(menu, "Show folder suggestions").enabled)
        }

        function test_aChatsFolderMenu() {
            mouseClick(rowButton)
            tryVerify(() => rowMenu.opened)
            wait(50)
            compare(itemTexts(rowMenu), ["Work*", "Home", "Play", "-", "Other", "-",
                                         "New Folder\u2026"])
            // The marked folder chosen again files the chat again, and lights the row.
            mouseClick(menuItem(rowMenu, "Work"))
            tryVerify(() => StatusProbe.justFiled() === "c1")
            compare(Probe.folderOf("c1"), "work")
            Probe.advance(1400)
            compare(StatusProbe.justFiled(), "")
            mouseClick(rowButton)
            tryVerify(() => rowMenu.opened)
            wait(50)
            verify(menuItem(rowMenu, "Work").checked, "the mark stays")
            mouseClick(menuItem(rowMenu, "Home"))
            tryVerify(() => Probe.folderOf("c1") === "home")
            tryVerify(() => !rowMenu.visible, 2000, "the menu closes")
            mouseClick(rowButton)
            tryVerify(() => rowMenu.opened)
            wait(50)
            mouseClick(menuItem(rowMenu, "New Folder\u2026"))
            compare(Probe.promptID(), "new-folder-c1")
        }

        function test_aChatsFolderMenuWithoutFolders() {
            restart("none")
            settle()
            mouseClick(rowButton)
            tryVerify(() => rowMenu.opened)
            wait(50)
            compare(itemTexts(rowMenu), ["Other*", "-", "New Folder\u2026"])
        }

        function test_thePaneButton() {
            compare(paneButton.width, 36)
            compare(paneButton.height, 36)
            compare(find("folderPaneButtonGlyph").name, "folder", "the outline for no folder")
            verify(!find("folderPaneButtonName").visible)
            mouseMove(paneButton, 18, 18)
            tryVerify(() => find("folderPaneButtonName").visible)
            tryVerify(() => paneButton.width > 36)
            tryVerify(() => Probe.cursorShape(paneButton) === Qt.PointingHandCursor, 2000,
                      "the pointing hand, not " + Probe.cursorShape(paneButton))
            compare(paneButton.paneState.folderName, "Other")
            // Filed from the pane button: never lit.
            mouseClick(paneButton)
            tryVerify(() => paneButton.menu.opened)
            wait(50)
            mouseClick(menuItem(paneButton.menu, "Play"))
            tryVerify(() => Probe.folderOf("c4") === "play")
            tryVerify(() => !paneButton.menu.visible, 2000, "the menu closes")
            compare(StatusProbe.justFiled(), "")
            compare(paneButton.paneState.folderName, "Play")
            compare(find("folderPaneButtonGlyph").name, "folder.fill")
            screen.zoom = 1.5
            mouseMove(screen, 890, 630)
            tryCompare(paneButton, "width", 54, 3000)
            compare(paneButton.height, 54)
            StatusProbe.setEnabled(false)
            tryVerify(() => !paneButton.visible)
            tryCompare(paneButton, "width", 0)
        }

        function test_theHintBarAndTheTint() {
            compare(chrome.height, 0)
            StatusProbe.propose("c4", "work")
            StatusProbe.setScopeUnfiled()
            settle()
            tryVerify(() => chrome.visible)
            verify(chrome.height > 0)
            verify(find("sortIntoFolders", chrome))
            mouseClick(find("sortIntoFolders", chrome))
            verify(StatusProbe.sortingSheet())
            StatusProbe.setScopeAll()
            settle()
            verify(!chrome.visible)
            compare(chrome.height, 0)
            compare(tint.tintState.hasTint, false)
            StatusProbe.setScopeFolder("work")
            settle()
            verify(tint.tintState.hasTint)
            tryCompare(tint, "opacity", 1)
            const stops = tint.children[0].gradient.stops
            fuzzyCompare(stops[0].color.a, 0.09, 0.01)
            fuzzyCompare(stops[1].color.a, 0.03, 0.01)
            StatusProbe.setScopeAll()
            settle()
            tryCompare(tint, "opacity", 0)
        }
    }
}
