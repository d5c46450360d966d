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
    }
}
