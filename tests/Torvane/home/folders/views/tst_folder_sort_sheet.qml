import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtTest
import Torvane.Kit
import Torvane.Home
import Torvane.Home.Folders
import FolderViewsTest

// The review sheet of proposed folders and a Home row's folder slot as a person uses them, on the
// Home and folder models linked to the stand-in host: unchecking, picking another folder, the
// confirm's one request, Escape and Return; the suggestion pill's accept and decline, the folder
// control's glow, and the pill inert without the link.
Item {
    id: screen
    width: 900
    height: 700

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    Component {
        id: sheetComponent
        HomeFolderSortSheet {
            anchors.fill: parent
            model: Probe.home
            organization: Probe.folders
        }
    }
    Component {
        id: slotComponent
        HomeOrganizationRowSlot {
            x: 40
            y: 40
            organization: Probe.folders
        }
    }

    TestCase {
        name: "FolderSortSheet"
        when: windowShown

        property var shown: null

        function init() {
            Probe.restart("proposed")
            Probe.folders.sortingSheet = true
        }
        function cleanup() {
            if (shown) {
                shown.destroy()
                shown = null
            }
        }
        function openSheet() {
            shown = createTemporaryObject(sheetComponent, screen)
            verify(shown)
            tryVerify(() => shown.dialog.opened)
            return shown
        }
        function row(sheet, chat) {
            return findChild(sheet.dialog.contentItem, "folderSortRow-" + chat)
        }

        function test_uncheckPickAndConfirmInOneRequest() {
            const sheet = openSheet()
            compare(sheet.dialog.width, 540)
            compare(sheet.dialog.height, 560)
            const header = findChild(sheet.dialog.contentItem, "folderSortHeader")
            compare(header.text, "Torvane has a folder in mind for 3 chats in Other. "
                                 + "Uncheck any to leave in Other, or pick another folder.")
            const confirm = findChild(sheet.dialog.contentItem, "folderSortConfirm")
            compare(confirm.text, "Move 3 Chats")

            // A click on the row away from its controls flips its check box.
            const second = row(sheet, "c2")
            verify(second)
            mouseClick(second, second.width / 2, second.height / 2)
            tryCompare(confirm, "text", "Move 2 Chats")
            compare(findChild(sheet.dialog.contentItem, "folderSortCheck-c2").checked, false)
            verify(!findChild(sheet.dialog.contentItem, "folderSortChip-c2").enabled)

            // The check box itself flips its row once.
            const firstCheck = findChild(sheet.dialog.contentItem, "folderSortCheck-c1")
            mouseClick(firstCheck)
            tryCompare(confirm, "text", "Move 1 Chat")
            compare(firstCheck.checked, false)
            mouseClick(firstCheck)
            tryCompare(confirm, "text", "Move 2 Chats")

            // The chip's menu picks Play for c3.
            const chip = findChild(sheet.dialog.contentItem, "folderSortChip-c3")
            mouseClick(chip)
            const menu = findChild(row(sheet, "c3"), "folderSortMenu-c3")
            verify(menu)
            tryVerify(() => menu.opened)
            compare(menu.count, 3)
            menu.itemAt(2).triggered()
            tryVerify(() => sheet.state.row("c3", sheet.state.revision).name === "Play")

            // Work's group has an unchecked row: "Check All".
            compare(findChild(sheet.dialog.contentItem, "folderSortFlip-work").text, "Check All")
            compare(findChild(sheet.dialog.contentItem, "folderSortFlip-home").text, "Uncheck All")

            mouseClick(confirm)
            tryVerify(() => !sheet.dialog.visible)
            compare(Probe.folders.sortingSheet, false)
            tryVerify(() => JSON.stringify(Probe.acts())
                      === JSON.stringify(["fileChat c1 work, fileChat c3 play, declineFolder c2 work"]))
            verify(Probe.settle())
            compare(Probe.folderOf("c3"), "play")
        }

        function test_aTitleCutShortShowsWholeInItsTooltip() {
            const sheet = openSheet()
            const title = findChild(sheet.dialog.contentItem, "folderSortTitle-c1")
            verify(title)
            const whole = title.text
            verify(whole !== "" && !title.truncated)
            // Less room than the title takes, as a long title leaves.
            title.Layout.fillWidth = false
            title.Layout.preferredWidth = 12
            tryVerify(() => title.truncated, 2000, "less room cuts it")
            mouseMove(title, 4, title.height / 2)
            tryVerify(() => title.ToolTip.toolTip.visible && title.ToolTip.toolTip.text === whole,
                      3000)
            compare(title.ToolTip.toolTip.contentItem.textFormat, Text.PlainText)
            mouseMove(screen, screen.width - 5, screen.height - 5)
        }

        function test_escapeSendsNothingAndReturnConfirmsWhileEnabled() {
            let sheet = openSheet()
            keyClick(Qt.Key_Escape)
            tryVerify(() => !sheet.dialog.visible)
            compare(Probe.folders.sortingSheet, false)
            compare(Probe.acts().length, 0)
            cleanup()

            // Without the link the confirm is disabled and Return does nothing.
            Probe.folders.sortingSheet = true
            sheet = openSheet()
            Probe.link(false)
            const confirm = findChild(sheet.dialog.contentItem, "folderSortConfirm")
            tryVerify(() => !confirm.enabled)
            keyClick(Qt.Key_Return)
            wait(50)
            verify(sheet.dialog.visible)
            Probe.link(true)
            tryVerify(() => confirm.enabled)
            keyClick(Qt.Key_Return)
            tryVerify(() => !sheet.dialog.visible)
            tryVerify(() => JSON.stringify(Probe.acts())
                      === JSON.stringify(["fileChat c1 work, fileChat c2 work, fileChat c3 home"]))
        }

        function test_rowAcceptsDeclinesAndGlows() {
            const accepting = createTemporaryObject(slotComponent, screen,
                                                    { chatID: "c1", suggestedFolderID: "work" })
            verify(accepting.shows)
            const pill = findChild(accepting, "folderSuggestion")
            verify(pill)
            compare(pill.Accessible.name, "Torvane suggests Work")
            const accept = findChild(pill, "folderSuggestionAccept")
            compare(accept.Accessible.role, Accessible.Button)
            compare(accept.Accessible.name, "Accept")
            compare(findChild(pill, "folderSuggestionDecline").Accessible.name, "Not this")
            mouseClick(accept)
            compare(Probe.folderOf("c1"), "work")
            // The control takes the pill's place, named by the new folder, and glows.
            const control = findChild(accepting, "folderRowControl")
            verify(control)
            compare(control.text, "Work")
            verify(accepting.slot.flashing)
            Probe.advance(1400)
            verify(!accepting.slot.flashing)
            // Pointed at no more, the slot hides.
            verify(!accepting.shows)

            const declining = createTemporaryObject(slotComponent, screen,
                                                    { chatID: "c3", suggestedFolderID: "home" })
            mouseClick(findChild(declining, "folderSuggestionDecline"))
            verify(Probe.settle())
            compare(Probe.folderOf("c3"), "")
            compare(findChild(declining, "folderRowControl").text, "Other")
            compare(JSON.stringify(Probe.acts()),
                    JSON.stringify(["fileChat c1 work", "declineFolder c3 home"]))

            // Without the link the pill's buttons are inert.
            Probe.link(false)
            const inert = createTemporaryObject(slotComponent, screen,
                                                { chatID: "c2", suggestedFolderID: "work" })
            const inertPill = findChild(inert, "folderSuggestion")
            tryVerify(() => !inertPill.enabled)
            mouseClick(findChild(inertPill, "folderSuggestionAccept"))
            compare(Probe.acts().length, 2)
        }

        function test_theControlOpensTheFolderMenu() {
            const slotItem = createTemporaryObject(slotComponent, screen,
                                                   { chatID: "c4", active: true })
            const control = findChild(slotItem, "folderRowControl")
            verify(control)
            compare(control.text, "Play")
            compare(control.Accessible.role, Accessible.ButtonMenu)
            // Its menu is made when it first opens, and kept.
            compare(control.menu, null)
            mouseClick(control)
            tryVerify(() => control.menu !== null && control.menu.opened)
            compare(findChild(control.menu, "folderMenuOther").text, "Other")
            const made = control.menu
            control.menu.close()
            tryVerify(() => !made.visible)
            mouseClick(control)
            tryVerify(() => made.opened)
            compare(control.menu, made)
            made.close()
        }
    }
}
