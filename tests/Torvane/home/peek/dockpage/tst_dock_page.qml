import QtQuick
import QtTest
import Torvane.Home
import Torvane.Home.Peek
import Torvane.Kit
import DockPageTest

// The dock page as the Home shows it, on the Home and dock models linked to the stand-in host:
// the rail's chats as the log's cards under the pinned heading that counts them, the spinner
// and "All clear!" of an empty rail, and its "All chats" link clicked.
Item {
    id: screen
    width: 720
    height: 520

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }
    HomeDockView {
        id: view
        anchors.fill: parent
        model: Probe.home()
        dock: Probe.dock()
    }

    TestCase {
        name: "HomeDockView"
        when: windowShown

        // The shown items of this name, top to bottom.
        function shown(name) {
            const found = []
            const visit = item => {
                if (!item.visible)
                    return
                if (item.objectName === name)
                    found.push(item)
                for (let i = 0; i < item.children.length; ++i)
                    visit(item.children[i])
            }
            visit(view)
            found.sort((a, b) => a.mapToItem(view, 0, 0).y - b.mapToItem(view, 0, 0).y)
            return found
        }
        function cardTitles() {
            return shown("homeLogCardTitle").map(t => t.text)
        }
        function save(name) {
            const path = Probe.picturePath(name)
            if (path === "")
                return
            let saved = false
            screen.grabToImage(result => saved = result.saveToFile(path))
            tryVerify(() => saved, 5000, "the picture " + name + " was not saved")
        }

        function test_a_full_rail() {
            Probe.hold(["c1", "c2", "c3"])
            tryCompare(view.page, "count", 3)
            tryVerify(() => cardTitles().length === 3)
            compare(cardTitles(), ["Chat c1", "Chat c2", "Chat c3"])
            const title = shown("homeDockHeadingTitle")
            compare(title.length, 1)
            compare(title[0].text, "Home")
            compare(title[0].Accessible.name, "Home, 3 threads")
            // A heading says what it heads; how a pointer moves the window is no part of it.
            compare(title[0].Accessible.description, "")
            const count = shown("homeDockHeadingCount")
            compare(count.length, 1)
            compare(count[0].text, "3 threads")
            // On one baseline, the count after the title. The row places the count it has just
            // shown when it next lays out, before the next frame: on a busy machine that is after
            // the cards are read.
            const baseline = item => item.mapToItem(view, 0, item.baselineOffset).y
            tryVerify(() => baseline(count[0]) === baseline(title[0]), 5000,
                      "the count stands on the title's baseline")
            verify(count[0].mapToItem(view, 0, 0).x > title[0].mapToItem(view, 0, 0).x)
            // The heading stands above the first card.
            verify(shown("homeLogCardTitle")[0].mapToItem(view, 0, 0).y
                   > title[0].mapToItem(view, 0, 0).y + title[0].height)
            compare(shown("homeDockEmpty").length, 0)
            compare(shown("homeDockSpinner").length, 0)
            save("full")

            Probe.hold(["c2"])
            tryCompare(view.page, "count", 1)
            tryVerify(() => cardTitles().length === 1)
            compare(shown("homeDockHeadingCount")[0].text, "1 thread")
        }

        function test_b_an_empty_rail_then_all_chats() {
            Probe.foldersOn()
            Probe.showDock()
            Probe.hold([])
            tryCompare(view.page, "count", 0)
            Probe.load()
            verify(view.model.isLoading)
            compare(shown("homeDockSpinner").length, 1)
            compare(shown("homeDockEmpty").length, 0)
            tryVerify(() => !view.model.isLoading, 10000)
            compare(shown("homeDockSpinner").length, 0)
            compare(shown("homeDockEmpty").length, 1)
            // The heading says "Home" and counts nothing; the empty state says the rest.
            compare(shown("homeDockHeadingTitle").length, 1)
            compare(shown("homeDockHeadingCount").length, 0)
            compare(shown("emptyTitle")[0].text, "All clear!")
            const detail = shown("emptyDetail")[0]
            compare(detail.text, "See your full history under All chats")
            compare(detail.links.length, 1)
            compare(detail.links[0].name, "All chats")
            save("empty")

            // A click on the link: all chats, the whole log, and the page left.
            const link = detail.links[0]
            mouseClick(detail, link.x + link.width / 2, link.y + link.height / 2)
            compare(Probe.allChats(), 1)
            compare(view.model.showing, "all")
            compare(view.model.showsDock, false)
            compare(Probe.lastAction(), "HomeDockView.all_chats on home")
        }
    }
}
