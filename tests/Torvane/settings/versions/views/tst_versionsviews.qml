import QtQuick
import QtQuick.Controls
import QtTest
import Torvane.Kit
import Torvane.Settings.Versions
import VersionsTest

Item {
    id: top
    width: 720
    height: 640

    // The settings window's background, which the page is drawn on.
    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    Component {
        id: pageView
        VersionsPage {
            anchors.fill: parent
            session: Probe
            hub: Probe
        }
    }

    // The host's versions: "plain" runs on the main data with two works under way, "own" has
    // data of its own. `extra` adds members to the section.
    function scenario(extra, outside) {
        return '{"versions": {"version": "plain", "source": "default", "assigned": {},'
            + '"versions": ['
            + '{"name": "plain", "description": "", "roruz": {"w": {}}, "suggestions": {},'
            + ' "meetings": {}, "mine": false, "problems": []},'
            + '{"name": "own", "description": "", "roruz": {}, "suggestions": {}, "meetings": {},'
            + ' "state": "fresh", "mine": false, "problems": []},'
            + '{"name": "default", "description": "", "roruz": {}, "suggestions": {},'
            + ' "meetings": {}, "mine": false, "problems": []}],'
            + '"modules": {"roruz": {"summary": "", "workers": []},'
            + ' "suggestions": {"summary": "", "workers": []},'
            + ' "meetings": {"summary": "", "workers": []}},'
            + '"state": {"active": "main", "saved": [], "holds": [], "owned": []},'
            + '"work": [{"chatId": "c1", "token": "t1", "label": "Sorting your folders"},'
            + ' {"chatId": "c2", "token": "t2", "label": "Writing a reply"}],'
            + '"removable": [], "problems": []' + (extra ? "," + extra : "") + "}"
            + (outside ? "," + outside : "") + "}"
    }

    // A card of two modules: "mine" (the user's own) runs with the worker "w" on; "w2" is off
    // with a choice of its own; a data part, a snapshot and a flag. `extra` adds members.
    function cardScenario(extra) {
        return '{"versions": {"version": "mine", "source": "developer",'
            + '"assigned": {"version": "default", "syncedAt": "2026-03-02T11:00:00Z"},'
            + '"versions": ['
            + '{"name": "mine", "description": "My own.", "roruz": {"w": {}}, "suggestions": {},'
            + ' "meetings": {}, "mine": true, "problems": []},'
            + '{"name": "default", "description": "What runs.", "roruz": {}, "suggestions": {},'
            + ' "meetings": {}, "mine": false, "problems": []},'
            + '{"name": "kept", "description": "", "roruz": {}, "suggestions": {}, "meetings": {},'
            + ' "state": "fresh", "mine": true, "problems": []},'
            + '{"name": "broken", "description": "", "roruz": {}, "suggestions": {}, "meetings": {},'
            + ' "mine": false, "problems": ["Its worker is gone."]}],'
            + '"modules": {"roruz": {"summary": "Keeps the wiki.", "workers": ['
            + '{"name": "w", "description": "Plans pages. Then more.", "settings": ['
            + '{"name": "mode", "description": "How it plans.", "values": ["a", "b", "c"]},'
            + '{"name": "wiki", "description": "How it uses the wiki.", "values": ["read", "write"]}]},'
            + '{"name": "w2", "description": "Tidies.", "settings": ['
            + '{"name": "pace", "description": "How fast.", "values": ["slow", "fast"]}]}]},'
            + ' "suggestions": {"summary": "Offers help.", "workers": []},'
            + ' "meetings": {"summary": "Notes.", "workers": []}},'
            + '"parts": [{"name": "wiki", "about": "The pages.", "files": ["wiki/"], "writers": "one at a time"}],'
            + '"ownFiles": [{"about": "Caches.", "paths": ["cache/"]}],'
            + '"flagInfo": [{"name": "shows", "description": "Where it shows. More.", "values": ["list", "window"]}],'
            + '"state": {"active": "main", "saved": ["monday"], "holds": [], "owned": ["kept"]},'
            + '"removable": [], "problems": []' + (extra ? "," + extra : "") + "}}"
    }

    TestCase {
        name: "VersionsViews"
        when: windowShown

        function open(json) {
            Probe.start(json)
            var page = createTemporaryObject(pageView, top)
            verify(page)
            return page
        }
        function loaded(json) {
            var page = open(json)
            tryVerify(function() { return page.model.content === VersionsPaneModel.Loaded })
            return page
        }
        function child(page, name) {
            var item = findChild(page, name)
            verify(item, name)
            return item
        }
        function click(item) {
            verify(item.visible && item.enabled, item.objectName)
            mouseClick(item)
        }
        // Pictures of the pane, light and dark, for a person to compare with what it should be.
        function picture(name) {
            for (var dark of [false, true]) {
                Probe.setDark(dark)
                wait(0)
                var path = Probe.picturePath("versions-" + name + (dark ? "-dark" : "-light"))
                grabImage(top).save(path)
                verify(Probe.exists(path), path)
            }
            Probe.setDark(false)
        }

        function test_loadingThenTheStatusWithItsTabs() {
            var held = open(scenario("", '"methods": {"versions.status": [{"hold": true}]}'))
            verify(child(held, "versionsLoading").visible)
            verify(!child(held, "versionsContent").visible)
            picture("loading")
            held.destroy()

            var page = loaded(scenario())
            var picker = child(page, "versionsShowPicker")
            compare(picker.Accessible.name, "Show")
            var active = child(page, "versionsShowActive")
            var all = child(page, "versionsShowAll")
            compare(active.Accessible.name, "Active version")
            compare(all.Accessible.name, "All versions")
            verify(active.checked)
            var hint = child(page, "versionsHint")
            verify(hint.visible)
            compare(hint.text, "\u2191\u2193 move \u00b7 space toggle \u00b7 \u2190\u2192 change \u00b7 Ctrl+S save")
            verify(child(page, "versionsCardSlot").visible)
            verify(!child(page, "versionsProblems").visible, "nothing to show takes no room")
            picture("active")

            click(all)
            compare(page.model.tab, VersionsPaneModel.All)
            verify(all.checked && !active.checked)
            verify(!child(page, "versionsStatusLine").visible, "no hint on the list")
            verify(child(page, "versionsListSlot").visible)
            verify(!child(page, "versionsCardSlot").visible)
            picture("all")
            compare(Probe.received("versions.status"), 1, "a tab starts no request")
        }

        function test_aFirstFailureShowsTheUnavailableState() {
            var page = open('{"methods": {"versions.status": [{"respond": {"ok": false,'
                            + ' "error": "The versions file is locked."}}]}}')
            tryVerify(function() { return child(page, "versionsUnavailable").visible })
            compare(child(page, "versionsUnavailableText").text, "The versions file is locked.")
            verify(!child(page, "versionsContent").visible)
            picture("unavailable")
        }

        function test_noRunningVersionOffersTheResyncAndTheDefault() {
            var page = loaded(scenario('"version": "gone", "file": "The saved versions file is damaged."'))
            var none = child(page, "versionsNoneRunning")
            verify(none.visible)
            verify(!child(page, "versionsCardSlot").visible)
            click(child(page, "versionsCheckAgain"))
            tryCompare(page.model, "working", false)
            compare(Probe.received("versions.resync"), 1)

            click(child(page, "versionsRunDefault"))
            var dialog = child(page, "versionsConfirmation")
            tryVerify(function() { return dialog.opened })
            compare(child(dialog.contentItem, "versionsConfirmationTitle").text,
                    "This may replace unreadable saved versions. Continue?")
            var button = child(dialog.contentItem, "versionsConfirmationButton")
            compare(button.text, "Continue")
            verify(button.destructive)
            click(button)
            tryVerify(function() { return !dialog.visible })
            tryCompare(page.model, "working", false)
            compare(Probe.sent("versions.choose"), ['{"version":"default"}'])

            // The other tab still shows the list's slot.
            click(child(page, "versionsShowAll"))
            verify(!none.visible)
            verify(child(page, "versionsListSlot").visible)
        }

        function test_aSwitchWithWorkAsksAndTheTimerReplacesTheHint() {
            var page = loaded(scenario())
            page.model.runVersion("own", "run")
            var dialog = child(page, "versionsConfirmation")
            tryVerify(function() { return dialog.opened })
            compare(child(dialog.contentItem, "versionsConfirmationTitle").text,
                    "Stop this work and switch?\n\nSorting your folders\nWriting a reply\n\n"
                    + "Unfinished work will be stopped.")
            picture("confirmation")
            // Cancel asks nothing of the host.
            click(child(dialog.contentItem, "versionsConfirmationCancel"))
            tryVerify(function() { return !dialog.visible })
            verify(!page.model.confirming)
            compare(Probe.received("versions.choose"), 0)

            page.model.runVersion("own", "run")
            tryVerify(function() { return dialog.opened })
            click(child(dialog.contentItem, "versionsConfirmationButton"))
            tryCompare(page.model, "restarting", true)
            compare(Probe.sent("versions.choose"), ['{"version":"own","stopWork":["t1","t2"]}'])
            var line = child(page, "versionsRestartLine")
            verify(line.visible)
            verify(!child(page, "versionsHint").visible)
            compare(line.text, "Changing data \u00b7 0:00. A switch takes a few seconds; copying data takes up to a minute.")
            Probe.wait(1)
            compare(line.text.substring(0, 20), "Changing data \u00b7 0:01")
            picture("restarting")
            click(child(page, "versionsShowAll"))
            verify(line.visible, "the timer shows on both tabs")
            click(child(page, "versionsShowActive"))
            Probe.wait(2)
            tryCompare(page.model, "restarting", false)
            verify(!line.visible)
            verify(child(page, "versionsHint").visible)
            compare(page.model.runningName, "own")
        }

        function test_theProblemsListShowsEveryKindWithItsCommand() {
            var page = loaded(scenario('"file": "The saved versions file is damaged.",'
                + '"pick": {"name": "gone-pick", "problem": "Its worker \u201cscout\u201d is gone."},'
                + '"problems": ["Two versions share the name \u201cx\u201d."],'
                + '"removable": [{"name": "old-try", "problem": "Saved by an older build."}]',
                '"methods": {"versions.delete": [{"respond": {"ok": false, "error": "The file is read-only."}}]}'))
            var list = child(page, "versionsProblems")
            verify(list.visible)
            compare(page.model.problems.count, 4)
            compare(child(list, "versionsProblemCommand_file").text, "Try again")
            compare(child(list, "versionsProblemCommand_pick").text, "Forget \u201cgone-pick\u201d")
            verify(!child(list, "versionsProblemCommand_problem").visible)
            var remove = child(list, "versionsProblemCommand_removable")
            compare(remove.text, "Remove")
            verify(remove.destructive)
            click(remove)
            verify(!list.enabled, "disabled while the request runs")
            tryCompare(page.model, "working", false)
            compare(Probe.sent("versions.delete"), ['{"name":"old-try"}'])
            // The refusal's text is the list's last line, in red.
            tryCompare(page.model.problems, "count", 5)
            var error = child(list, "versionsProblem_error")
            verify(error.visible)
            picture("problems")
            compare(Probe.actions(), ["VersionsView.remove"])
        }

        function test_theSnapshotPromptSavesANameThatFollowsTheRule() {
            var page = loaded(scenario())
            compare(child(page, "versionsRunningName").text, "plain")
            var snapshot = child(page, "versionsSaveSnapshot")
            compare(snapshot.text, "Save a snapshot\u2026")
            click(snapshot)
            var prompt = child(page, "versionsSnapshotPrompt")
            tryVerify(function() { return prompt.opened })
            var field = child(prompt.contentItem, "versionsSnapshotName")
            var save = child(prompt.contentItem, "versionsSnapshotSave")
            verify(!save.enabled)
            for (var typed of ["-a", "a.b", "x".repeat(42)]) {
                field.text = typed
                verify(!save.enabled, typed)
            }
            field.text = "x".repeat(41)
            verify(save.enabled)
            field.text = ""
            field.forceActiveFocus()
            for (var c of " snap-1 ")
                keyClick(c)
            compare(page.model.stateName, " snap-1 ")
            verify(save.enabled)
            picture("snapshot")
            click(save)
            tryVerify(function() { return !prompt.visible })
            tryCompare(page.model, "working", false)
            compare(Probe.sent("versions.saveState"), ['{"name":"snap-1"}'])
            verify(page.model.focused)

            // Opened again it starts empty; Cancel only closes it.
            click(snapshot)
            tryVerify(function() { return prompt.opened })
            compare(field.text, "")
            click(child(prompt.contentItem, "versionsSnapshotCancel"))
            tryVerify(function() { return !prompt.visible })
            compare(Probe.received("versions.saveState"), 1)
        }

        function line(page, key) {
            return child(page, "versionLine_" + key)
        }

        function test_theCardIsEditedByKeysAndSavedWithCtrlS() {
            var page = loaded(cardScenario())
            var card = child(page, "versionsCardSlot")
            tryVerify(function() { return card.activeFocus }, 2000, "the card takes the focus")
            verify(page.model.focused)
            compare(page.model.selectedIndex, -1)
            keyClick(Qt.Key_Down)
            compare(page.model.lines.get(page.model.selectedIndex).key, "state")
            keyClick(Qt.Key_Down)
            compare(page.model.lines.get(page.model.selectedIndex).key, "worker\u001froruz\u001fw")
            // Left and Right on a worker pass on; Space switches it off, its settings gone.
            keyClick(Qt.Key_Right)
            verify(!page.model.edited)
            var count = page.model.lines.count
            keyClick(Qt.Key_Space)
            verify(page.model.edited)
            compare(page.model.lines.count, count - 2)
            keyClick(Qt.Key_Space)
            compare(page.model.lines.count, count)
            // Down to "mode", Right stores b in the tint.
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Right)
            var mode = line(page, "setting\u001froruz\u001fw\u001fmode")
            compare(mode.value, "\u2039 b \u203a")
            compare(mode.valueStyle, "tint")
            verify(mode.selected)
            var footer = child(page, "versionsFooter")
            verify(footer.visible)
            verify(child(page, "versionsSave").visible)
            verify(child(page, "versionsSave").prominent)
            verify(!child(page, "versionsSaveSnapshot").enabled, "no snapshot while edited")
            picture("card")
            card.focus = false
            page.forceActiveFocus()
            picture("card-unfocused")
            card.forceActiveFocus()
            keySequence("Ctrl+S")
            tryCompare(page.model, "working", false)
            tryVerify(function() { return Probe.sent("versions.save").length === 1 })
            compare(Probe.sent("versions.save")[0],
                    '{"name":"mine","version":{"description":"My own.","roruz":{"w":{"mode":"b"}},'
                    + '"suggestions":{},"meetings":{},"flags":{}}}')
            tryVerify(function() { return !page.model.edited })
            verify(!footer.visible)
            // A click on a line selects it and toggles it.
            click(line(page, "worker\u001froruz\u001fw2"))
            verify(page.model.edited)
            compare(page.model.lines.get(page.model.selectedIndex).key, "worker\u001froruz\u001fw2")
            click(child(page, "versionsDiscard"))
            verify(!page.model.edited)
        }

        function test_theHeaderMenuAndTheDataPopover() {
            var page = loaded(cardScenario())
            compare(child(page, "versionsRunningName").text, "mine")
            var more = child(page, "versionsHeaderMore")
            compare(more.Accessible.name, "More")
            click(more)
            var menu = child(page, "versionsHeaderMenu")
            tryVerify(function() { return menu.opened })
            verify(menu.itemAt(0).text.indexOf("PostHog: default, ") === 0, menu.itemAt(0).text)
            verify(!menu.itemAt(0).enabled)
            compare(menu.itemAt(1).text, "Ask PostHog again")
            compare(menu.itemAt(2).text, "Run PostHog\u2019s version (default)")
            verify(menu.itemAt(2).enabled)
            picture("header-menu")
            menu.close()
            tryVerify(function() { return !menu.visible })

            click(child(page, "versionsWhereState"))
            verify(page.model.showingParts)
            var popover = child(page, "versionsCardSlot").popover
            tryVerify(function() { return popover.opened })
            compare(popover.width, 520)
            verify(popover.height <= 520)
            compare(page.model.stored.count, 2)
            compare(page.model.stored.get(0).lines, ["read only: w", "files: wiki/"])
            picture("popover")
            popover.close()
            tryVerify(function() { return !page.model.showingParts })
        }

        function test_aBuiltInVersionSavesAsNewThroughTheSheet() {
            var page = loaded(cardScenario('"version": "default", "source": "default"'))
            var card = child(page, "versionsCardSlot")
            tryVerify(function() { return card.activeFocus })
            // By keys: the state line, w, w2; Space switches w2 on.
            for (var i = 0; i < 3; ++i)
                keyClick(Qt.Key_Down)
            compare(page.model.lines.get(page.model.selectedIndex).key, "worker\u001froruz\u001fw2")
            keyClick(Qt.Key_Space)
            tryVerify(function() { return page.model.edited })
            verify(!child(page, "versionsSave").visible)
            verify(child(page, "versionsSaveAsNew").prominent)
            verify(page.model.edited)
            verify(page.model.canSave)
            keySequence("Ctrl+S")
            verify(page.model.naming, "Ctrl+S asks for a name")
            var sheet = child(page, "versionsNewSheet")
            tryVerify(function() { return sheet.opened })
            compare(sheet.width, 420)
            var name = child(sheet.contentItem, "versionsNewName")
            var save = child(sheet.contentItem, "versionsNewSave")
            var problem = child(sheet.contentItem, "versionsNewProblem")
            verify(!save.enabled)
            verify(!problem.visible, "no footer for an empty name")
            name.text = "mine"
            verify(problem.visible)
            compare(problem.text, "There\u2019s a version with this name.")
            name.text = "a b"
            compare(problem.text, "A name is letters, digits, dashes and underscores.")
            name.text = ""
            name.forceActiveFocus()
            for (var c of "tidy-1")
                keyClick(c)
            child(sheet.contentItem, "versionsNewDescription").text = "  Tidier.  "
            verify(save.enabled)
            picture("sheet")
            click(save)
            tryVerify(function() { return !sheet.visible })
            tryVerify(function() { return Probe.sent("versions.choose").length === 1 })
            compare(Probe.sent("versions.save")[0],
                    '{"name":"tidy-1","version":{"description":"Tidier.","roruz":{"w2":{}},'
                    + '"suggestions":{},"meetings":{},"flags":{}}}')
            compare(Probe.sent("versions.choose")[0], '{"version":"tidy-1"}')
            tryCompare(page.model, "runningName", "tidy-1")
            tryVerify(function() { return card.activeFocus }, 2000, "the focus comes back")
        }

        function test_theListRunsCopiesAndDeletes() {
            var page = loaded(cardScenario())
            click(child(page, "versionsShowAll"))
            var list = child(page, "versionsListSlot")
            verify(list.visible)
            verify(!child(page, "versionsRun_mine").visible, "the running row has no Run")
            var broken = child(page, "versionsRun_broken")
            verify(!broken.enabled)
            compare(broken.tip, "It can\u2019t run as the code is now.")
            verify(child(page, "versionsRun_default").enabled)
            var more = child(page, "versionsListMore_kept")
            click(more)
            var menu = more.menu
            tryVerify(function() { return menu.opened })
            compare(menu.itemAt(0).text, "kept")
            verify(!menu.itemAt(0).enabled)
            compare(menu.itemAt(1).text, "Copy as code")
            compare(menu.itemAt(2).text, "Delete, with its data\u2026")
            picture("list-menu")
            mouseClick(menu.itemAt(2))
            tryVerify(function() { return !menu.visible })
            tryCompare(page.model, "confirming", true)
            compare(page.model.confirmTitle, "Delete \u201ckept\u201d and its separate data?")
            page.model.confirm()
            tryCompare(page.model, "working", false)
            compare(Probe.sent("versions.delete"), ['{"name":"kept"}'])
            tryVerify(function() { return page.model.listed.count === 3 })
            click(child(page, "versionsDeleteSnapshot_monday"))
            compare(page.model.confirmTitle, "Delete the snapshot \u201cmonday\u201d?")
            picture("list")
            page.model.dismissConfirmation()
        }
    }
}
