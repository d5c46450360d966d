import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtTest
import Torvane.Kit
import Torvane.Home
import Torvane.Home.Folders
import FolderViewsTest

// The folder sidebar and the folder questions as a person uses them, on the Home and folder
// models linked to the stand-in host: the places, opening folders and listing their chats, more
// and fewer chats, a folder's menu, the new-folder button's pulse and the first-folder hint, the
// prompts and the description sheet, drop targets while a chat is dragged, and the divider.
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
    HomeOrganizationPrompts {
        id: prompts
        anchors.fill: parent
        organization: Probe.folders
    }
    // A drag within the window, towards the sidebar's targets.
    Rectangle {
        id: dragger
        width: 20
        height: 10
        color: "transparent"
        Drag.keys: ["text/plain"]
        Drag.mimeData: { "text/plain": "torvane-chat:c4" }
    }

    // The log's toolbar, whose title names what the log shows while folders are on.
    Component {
        id: listToolbar
        HomeListToolbar {
            model: Probe.home
            organization: Probe.folders
            zoom: screen.zoom
        }
    }

    TestCase {
        name: "FolderSidebar"
        when: windowShown

        function find(name, from) {
            return findChild(from || slot, name)
        }
        function sidebarState() {
            return find("folderSidebar").sidebarState
        }
        // The state worked out and the list laid out anew.
        function settle() {
            sidebarState().refresh()
            wait(50)
        }
        function init() {
            Probe.restart("books")
            screen.zoom = 1
            settle()
        }
        function cleanup() {
            if (prompts.alert && prompts.alert.visible)
                prompts.alert.close()
            if (prompts.sheet && prompts.sheet.visible)
                prompts.sheet.close()
            const menu = find("folderActionsMenu")
            if (menu && menu.visible)
                menu.close()
            Probe.folders.sidebarShown = true
        }

        function test_placesAndTheirSelection() {
            const home = find("placeHome")
            compare(home.height, 28)
            verify(home.selected, "the Home starts on its dock page")
            mouseClick(find("placeAllChats"))
            settle()
            verify(find("placeAllChats").selected)
            verify(!home.selected)
            mouseClick(find("placeScheduled"))
            settle()
            verify(find("placeScheduled").selected)
            compare(Probe.home.showing, "scheduled")
            mouseClick(home)
            settle()
            verify(home.selected)
            verify(!find("placeScheduled").selected)
            compare(Probe.home.showing, "all")
        }

        function test_aFolderOpensWithItsChats() {
            const row = find("folderRow-work")
            verify(row)
            compare(row.height, 28)
            verify(!find("chatRow-c1"))
            mouseClick(row, row.width / 2, row.height / 2)
            settle()
            compare(Probe.scope(), "work")
            const chat = find("chatRow-c2")
            verify(chat, "the open folder lists its chats")
            compare(chat.height, 24)
            compare(chat.leftPadding, 22)
            compare(chat.text, "Chat 2")
            verify(find("chatRow-c1"))
            // The chevron closes it without choosing another place.
            mouseClick(row, 6 + 5, row.height / 2)
            settle()
            verify(!find("chatRow-c1"))
            compare(Probe.scope(), "work")
            // A chat row opens its chat in the folder it was clicked in.
            sidebarState().toggleOpen("home")
            mouseClick(find("placeAllChats"))
            settle()
            mouseClick(find("chatRow-c3"))
            settle()
            compare(Probe.scope(), "home")
            verify(Probe.home.showsThread)
            verify(find("chatRow-c3").threadOpen)
        }

        // With the keyboard on an open folder's row, Down goes through the chats listed under it
        // and Up comes back, as on the places and folders; Return opens the chat with the
        // keyboard.
        function test_theArrowsMoveThroughAFoldersChatsAndReturnOpensOne() {
            const row = find("folderRow-work")
            mouseClick(row, row.width / 2, row.height / 2)
            settle()
            let line = null
            for (let i = 0; i < row.children.length; ++i) {
                if (row.children[i].isSidebarRow === true)
                    line = row.children[i]
            }
            verify(line, "the folder's row")
            // The folder's chats in the order they are shown.
            const chats = [find("chatRow-c1"), find("chatRow-c2")]
            verify(chats[0] && chats[1])
            chats.sort((a, b) => a.mapToItem(null, 0, 0).y - b.mapToItem(null, 0, 0).y)
            verify(chats[0].mapToItem(null, 0, 0).y > line.mapToItem(null, 0, 0).y)
            line.forceActiveFocus(Qt.TabFocusReason)
            verify(line.activeFocus)
            keyClick(Qt.Key_Down)
            verify(chats[0].activeFocus, "Down went past the folder's first chat")
            keyClick(Qt.Key_Down)
            verify(chats[1].activeFocus, "Down stayed on the first chat")
            keyClick(Qt.Key_Up)
            verify(chats[0].activeFocus, "Up did not come back")
            keyClick(Qt.Key_Up)
            verify(line.activeFocus, "Up did not reach the folder's row")
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            verify(!Probe.home.showsThread)
            keyClick(Qt.Key_Return)
            settle()
            verify(Probe.home.showsThread, "Return opened no chat")
            verify(chats[1].threadOpen)
        }

        // A folder's name and a chat's title cut short end in "…" and show whole in their
        // tooltip under the pointer; one that fits shows none.
        function test_namesCutShortShowWholeInTheirTooltip() {
            const row = find("folderRow-work")
            mouseClick(row, row.width / 2, row.height / 2)
            settle()
            const chat = find("chatRow-c2")
            const title = find("folderTitle-work")
            verify(chat && title)
            verify(!chat.contentItem.truncated && !title.truncated)
            mouseMove(chat, chat.width / 2, chat.height / 2)
            wait(700)
            verify(!chat.ToolTip.visible, "a title that fits has no tooltip")
            // Less room than the texts take, as a narrow sidebar or a long name leaves.
            chat.width = 40
            title.Layout.fillWidth = false
            title.Layout.preferredWidth = 12
            tryVerify(() => chat.contentItem.truncated && title.truncated, 2000,
                      "less room cuts them")
            mouseMove(chat, chat.width / 2 + 1, chat.height / 2)
            tryVerify(() => chat.ToolTip.toolTip.visible, 3000)
            compare(chat.ToolTip.toolTip.text, "Chat 2")
            compare(chat.ToolTip.toolTip.contentItem.textFormat, Text.PlainText)
            mouseMove(title, 4, title.height / 2)
            tryVerify(() => title.ToolTip.toolTip.visible
                            && title.ToolTip.toolTip.text === title.text, 3000)
            mouseMove(screen, screen.width - 5, screen.height - 5)
        }

        function test_moreAndFewerChats() {
            Probe.restart("many")
            settle()
            mouseClick(find("folderRow-work"))
            settle()
            verify(find("chatRow-c12"))
            verify(find("chatRow-c8"))
            verify(!find("chatRow-c7"), "five of twelve")
            const more = find("showMore-work")
            verify(more.visible)
            verify(!find("showLess-work").visible)
            mouseClick(more)
            settle()
            verify(find("chatRow-c1"))
            verify(!find("showMore-work").visible)
            verify(find("showLess-work").visible)
            mouseClick(find("showLess-work"))
            settle()
            verify(!find("chatRow-c7"))
        }

        function test_aFoldersMenu() {
            const button = find("folderMenu-work")
            verify(button.enabled)
            mouseClick(button)
            const menu = find("folderActionsMenu")
            tryVerify(() => menu.opened)
            compare(menu.itemAt(0).text, "Rename\u2026")
            compare(menu.itemAt(1).text, "Add Description\u2026")
            compare(menu.itemAt(2).text, "Color")
            verify(!menu.itemAt(4).enabled, "the first folder moves no further up")
            verify(menu.itemAt(5).enabled)
            const colors = find("folderColorMenu")
            compare(colors.count, 9)
            compare(colors.itemAt(0).text, "Red")
            verify(colors.itemAt(5).checked, "Work is blue")
            verify(!colors.itemAt(2).checked)
            verify(colors.itemAt(5).icon.source.toString().startsWith("image://homefolders/"))
            colors.itemAt(2).triggered()
            compare(Probe.colorOf("work"), 2)
            menu.close()
            mouseClick(button)
            tryVerify(() => menu.opened)
            verify(colors.itemAt(2).checked)
            verify(!colors.itemAt(5).checked)
            menu.itemAt(5).triggered()
            menu.close()
            compare(Probe.folderNames(), ["Home", "Work", "Play"])
            // Disconnected: every folder's menu is off.
            Probe.link(false)
            settle()
            verify(!find("folderMenu-home").enabled)
            verify(!find("newFolder").enabled)
        }

        function test_makingRenamingAndRemoving() {
            mouseClick(find("newFolder"))
            tryVerify(() => prompts.alert.opened)
            compare(prompts.alert.title, "New Folder")
            const name = findChild(prompts.alert, "folderPromptName")
            compare(name.text, "")
            compare(findChild(name, "fieldPlaceholder").text, "Folder name")
            name.text = "Trips"
            mouseClick(findChild(prompts.alert, "folderPromptConfirm"))
            tryVerify(() => !prompts.alert.visible)
            compare(Probe.promptID(), "")
            compare(Probe.folderNames(), ["Work", "Home", "Play", "Trips"])
            verify(Probe.scope() !== "all", "a folder made here becomes the place shown")

            sidebarState().rename("home")
            tryVerify(() => prompts.alert.opened)
            compare(prompts.alert.title, "Rename Folder")
            compare(name.text, "Home")
            name.text = "House"
            keyClick(Qt.Key_Return)
            tryVerify(() => !prompts.alert.visible)
            compare(Probe.folderNames()[1], "House")

            sidebarState().remove("work")
            tryVerify(() => prompts.alert.opened)
            compare(prompts.alert.title, "Remove \u201cWork\u201d?")
            compare(findChild(prompts.alert, "folderPromptMessage").text,
                    "Its 2 chats will move to the Other folder.")
            const dontAsk = findChild(prompts.alert, "folderPromptDontAsk")
            verify(dontAsk.visible)
            verify(!dontAsk.checked)
            // Escape cancels: nothing is removed.
            keyClick(Qt.Key_Escape)
            tryVerify(() => !prompts.alert.visible)
            compare(Probe.folderNames().length, 4)
            sidebarState().remove("work")
            tryVerify(() => prompts.alert.opened)
            dontAsk.checked = true
            mouseClick(findChild(prompts.alert, "folderPromptRemove"))
            tryVerify(() => !prompts.alert.visible)
            compare(Probe.folderNames(), ["House", "Play", "Trips"])
            compare(Probe.folderOf("c1"), "")
            verify(!Probe.folders.asksBeforeRemovingFolder)
            sidebarState().remove("play")
            wait(50)
            verify(!prompts.alert.visible, "removals no longer ask")
            compare(Probe.folderNames(), ["House", "Trips"])
        }

        function test_theDescriptionSheet() {
            sidebarState().describe("work")
            const sheet = prompts.sheet
            tryVerify(() => sheet.opened)
            compare(sheet.width, 340)
            const text = findChild(sheet, "folderDescriptionText")
            compare(text.text, "")
            compare(findChild(text, "fieldPlaceholder").text, "What goes in this folder")
            text.text = "Reports and plans"
            mouseClick(findChild(sheet, "folderDescriptionSave"))
            tryVerify(() => !sheet.visible)
            compare(Probe.description("work"), "Reports and plans")
            compare(Probe.promptID(), "")
            sidebarState().describe("work")
            tryVerify(() => sheet.opened)
            compare(text.text, "Reports and plans")
            text.text = "changed"
            keyClick(Qt.Key_Escape)
            tryVerify(() => !sheet.visible)
            compare(Probe.description("work"), "Reports and plans")
        }

        function test_thePulseAndTheHint() {
            Probe.restart("none")
            settle()
            const plus = find("newFolder")
            const hint = find("firstFolderHint")
            verify(!plus.pulses)
            verify(!hint.visible)
            Probe.setReached(true)
            settle()
            verify(plus.pulses)
            verify(hint.visible)
            compare(plus.width, 20)
            Probe.setReached(false)
            settle()
            verify(!plus.pulses)
        }

        function test_dropTargetsWhileAChatIsDragged() {
            Probe.dragChat("c4")
            settle()
            verify(find("newFolderDrop").visible)
            verify(!find("firstFolderHint").visible)
            compare(find("sidebarPlaces").opacity, 0.35)
            // Dropped on Home's row, the chat is filed there a moment later.
            const row = find("folderRow-home")
            const at = row.mapToItem(screen, row.width / 2, row.height / 2)
            dragger.x = at.x
            dragger.y = at.y
            dragger.Drag.active = true
            compare(dragger.Drag.target !== null, true)
            dragger.Drag.drop()
            dragger.Drag.active = false
            Probe.advance(250)
            compare(Probe.folderOf("c4"), "home")
            settle()
            verify(!find("newFolderDrop").visible, "the drop ended the drag")

            // Text from another app (no drag in the model) is refused everywhere.
            dragger.Drag.active = true
            verify(dragger.Drag.target === null)
            dragger.Drag.active = false

            // Disconnected: no zone takes it.
            Probe.link(false)
            Probe.dragChat("c5")
            settle()
            dragger.Drag.active = true
            verify(dragger.Drag.target === null)
            dragger.Drag.active = false
        }

        function test_theDivider() {
            const handle = find("folderSidebarHandle")
            const sidebar = find("folderSidebar")
            compare(sidebar.width, 230)
            mouseDrag(handle, 4, 100, 60, 0)
            tryCompare(sidebar, "width", 290)
            mouseDrag(handle, 4, 100, 200, 0)
            tryCompare(sidebar, "width", 380)
            // Far enough left in one move, the sidebar hides and keeps its width.
            mousePress(handle, 4, 100)
            mouseMove(handle, 6, 100)
            mouseMove(handle, 4 - 230, 100)
            mouseRelease(handle, 4 - 230, 100)
            tryVerify(() => !Probe.folders.sidebarShown)
            compare(Probe.folders.sidebarWidth, 380, "hiding keeps the width")
        }

        // The sidebar's controls show the pointer's shape under it: the pointing hand over the
        // new-folder button and the folder options, the sideways arrows over the divider's
        // handle; the arrow over a place row and over the new-folder button while it is off.
        function test_thePointersShapeOverTheSidebarsControls_data() {
            return [
                {tag: "new folder", name: "newFolder", cursor: Qt.PointingHandCursor},
                {tag: "folder options", name: "folderOptions", cursor: Qt.PointingHandCursor},
                {tag: "the divider's handle", name: "folderSidebarHandle", cursor: Qt.SizeHorCursor},
                {tag: "a place row", name: "placeHome", cursor: Qt.ArrowCursor},
                {tag: "new folder while disconnected", name: "newFolder", offline: true,
                 cursor: Qt.ArrowCursor},
            ]
        }
        function test_thePointersShapeOverTheSidebarsControls(data) {
            if (data.offline) {
                Probe.link(false)
                settle()
            }
            const item = find(data.name)
            verify(item && item.visible, data.name)
            mouseMove(screen, screen.width - 2, screen.height - 2)
            tryVerify(() => Probe.cursorShape(screen) === Qt.ArrowCursor, 2000, "the arrow away")
            mouseMove(item, item.width / 2, item.height / 2)
            tryVerify(() => Probe.cursorShape(screen) === data.cursor, 2000,
                      "the pointer is " + data.cursor + ", not " + Probe.cursorShape(screen))
            mouseMove(screen, screen.width - 2, screen.height - 2)
            tryVerify(() => Probe.cursorShape(screen) === Qt.ArrowCursor, 2000, "the arrow away")
        }

        function test_atZoomTwo() {
            screen.zoom = 2
            settle()
            compare(find("placeHome").height, 56)
            compare(find("folderSidebar").width, 460)
            sidebarState().toggleOpen("work")
            settle()
            compare(find("chatRow-c1").height, 48)
            compare(find("chatRow-c1").leftPadding, 32)
        }

        // At the log's least width (360 × zoom, beside an open thread) the toolbar still holds
        // its buttons: the search field gives up its room for a query before any button runs out
        // of the toolbar, and keeps room for its Filters button.
        function test_theToolbarHoldsItsButtonsAtTheLogsLeastWidth_data() {
            return [{tag: "zoom 1", zoom: 1}, {tag: "zoom 2", zoom: 2}]
        }
        function test_theToolbarHoldsItsButtonsAtTheLogsLeastWidth(row) {
            Probe.restart("long")
            Probe.home.showsDock = false
            Probe.showFolder("plan")
            screen.zoom = row.zoom
            const bar = createTemporaryObject(listToolbar, screen, {"width": 360 * row.zoom})
            verify(bar)
            const order = ["toggleFolders", "listTitleBlock", "searchBar", "sendFeedback",
                           "settings"].map((name) => findChild(bar, name))
            tryVerify(() => !isPolishScheduled(order[1].parent) && !isPolishScheduled(order[1]))
            for (let i = 1; i < order.length; ++i) {
                const before = order[i - 1].mapToItem(bar, order[i - 1].width, 0).x
                const after = order[i].mapToItem(bar, 0, 0).x
                verify(before <= after, order[i - 1].objectName + " ends at " + before + ", "
                       + order[i].objectName + " starts at " + after)
            }
            const last = order[order.length - 1]
            verify(last.mapToItem(bar, last.width, 0).x <= bar.width,
                   "Settings ends at " + last.mapToItem(bar, last.width, 0).x + " of " + bar.width)
            verify(order[2].width >= 100 * row.zoom, "the search field is " + order[2].width)
            screen.zoom = 1
        }

        // The title shows whole beside the search field while the toolbar has room for it, and
        // is cut with "…" only when it has not; the title, the field and the buttons never
        // overlap.
        function test_theListTitleShowsWholeUnlessTheToolbarIsTooNarrow_data() {
            return [
                { tag: "all chats", kind: "books", folder: "", name: "All chats" },
                { tag: "a folder", kind: "long", folder: "plan",
                  name: "Quarterly planning and reviews" },
            ]
        }
        function test_theListTitleShowsWholeUnlessTheToolbarIsTooNarrow(row) {
            Probe.restart(row.kind)
            // The log, not the dock's page, whose title is "Home".
            Probe.home.showsDock = false
            if (row.folder !== "")
                Probe.showFolder(row.folder)
            const bar = createTemporaryObject(listToolbar, screen, { "width": 700 })
            verify(bar)
            const title = findChild(bar, "listTitle")
            compare(title.text, row.name)
            const order = ["toggleFolders", "listTitleBlock", "searchBar", "sendFeedback",
                           "settings"].map((name) => findChild(bar, name))
            const laidOut = () => {
                // Laid out anew, the outer row and the title's block both.
                tryVerify(() => !isPolishScheduled(order[1].parent) && !isPolishScheduled(order[1]))
            }
            laidOut()
            // The narrowest toolbar that holds the whole title: the search field at its least.
            const least = 200 * screen.zoom
            verify(order[2].width > least)
            const whole = bar.width - (order[2].width - least)
            const widths = [[700, false], [whole, false]]
            // Narrower, where the title's few letters still fit.
            if (title.implicitWidth > 80)
                widths.push([whole - 20, true])
            for (const [width, cut] of widths) {
                bar.width = width
                laidOut()
                compare(title.truncated, cut, "at " + width)
                if (!cut)
                    verify(title.width >= title.implicitWidth, "at " + width)
                else
                    verify(title.width >= title.implicitWidth - 21, "at " + width
                           + " the title gives only the room the toolbar lacks")
                for (let i = 1; i < order.length; ++i) {
                    const before = order[i - 1].mapToItem(bar, order[i - 1].width, 0).x
                    const after = order[i].mapToItem(bar, 0, 0).x
                    verify(before <= after, "at " + width + ": " + order[i - 1].objectName
                           + " ends at " + before + ", " + order[i].objectName
                           + " starts at " + after)
                }
                verify(order[order.length - 1].mapToItem(bar, order[order.length - 1].width, 0).x
                       <= bar.width, "at " + width + " the buttons run past the toolbar")
            }
        }
    }
}
