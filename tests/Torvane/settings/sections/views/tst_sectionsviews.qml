import QtQuick
import QtQuick.Controls
import QtTest
import Torvane.Kit
import Torvane.Settings.Sections
import SectionsTest

Item {
    id: top
    width: 900
    height: 900

    Component {
        id: workspaceView
        WorkspaceSection {
            width: 640
            model: Probe.workspace
        }
    }
    Component {
        id: promptView
        WorkspaceReconnectPrompt {
            width: 900
            height: 700
            model: Probe.workspace
        }
    }
    Component {
        id: phoneView
        PhoneSection {
            width: 640
            phone: Probe.phone
        }
    }
    Component {
        id: meetingsView
        MeetingsSection {
            width: 640
            prompts: Probe.meetings
        }
    }
    Component {
        id: timeBackView
        TimeBackView {
            width: 640
        }
    }
    Component {
        id: foldersView
        SyncedFolderSections {
            width: 640
            model: Probe.folders
        }
    }
    Component {
        id: dropView
        Item {
            width: 400
            height: 300
            property alias drop: target
            SyncedFolderDrop {
                id: target
                anchors.fill: parent
                model: Probe.folders
            }
            Rectangle {
                id: dragged
                objectName: "dragged"
                width: 10
                height: 10
                Drag.dragType: Drag.Internal
                Drag.keys: ["text/uri-list"]
            }
        }
    }
    Component {
        id: headersView
        Column {
            property string highlight
            SettingsHeader { objectName: "a"; text: "Phone"; anchor: "phone"; highlight: parent.highlight }
            SettingsHeader { objectName: "b"; text: "Phone again"; anchor: "phone"; highlight: parent.highlight }
            SettingsHeader { objectName: "c"; text: "Meetings"; anchor: "meetings"; highlight: parent.highlight }
        }
    }

    TestCase {
        name: "SectionsViews"
        when: windowShown

        function init() {
            Probe.reset()
        }

        // Presses a control once it has been laid out where it now shows.
        function press(view, item) {
            tryVerify(function() { return item.visible && item.enabled && item.width > 0 })
            for (var p = item.parent; p !== null && p !== view.parent; p = p.parent)
                waitForItemPolished(p)
            mouseClick(item)
        }

        function test_workspaceSectionFollowsTheConnection() {
            var view = createTemporaryObject(workspaceView, top)
            var status = findChild(view, "workspaceStatus")
            var grid = findChild(view, "accessGrid")
            var buttons = findChild(view, "workspaceButtons")
            // Shown: it loads the host's snapshot, a disconnected account.
            tryCompare(Probe.workspace, "hasSnapshot", true)
            compare(status.text, "Not connected")
            verify(!buttons.visible)
            verify(grid.visible)
            compare(view.footer.indexOf("View lets Torvane read"), 0)

            var allow = findChild(view, "readAllow:gmail")
            verify(allow.visible)
            compare(allow.text, "Allow")
            press(view, allow)
            tryCompare(allow, "text", "Finish in Browser")
            verify(Probe.actions().indexOf("WorkspaceSettingsView.connect") >= 0)
            var editAllow = findChild(view, "writeAllow:calendar")
            press(view, editAllow)
            tryCompare(editAllow, "text", "Finish in Browser")

            // The consent ends in the browser: both show "Allowed".
            Probe.call("test.workspace.finish")
            tryVerify(function() { return findChild(view, "readAllowed:gmail").visible })
            verify(!findChild(view, "readAllow:gmail").visible)
            verify(findChild(view, "writeAllowed:calendar").visible)
            verify(findChild(view, "readAllowed:calendar").visible, "edit implies view")
            compare(status.text, "Connected")
            verify(buttons.visible)
            verify(findChild(view, "syncAllButton").visible)
            verify(!findChild(view, "reconnectButton").visible)
            compare(findChild(view, "serviceStatus:gmail").text, "Ready to sync")

            press(view, findChild(view, "syncAllButton"))
            tryVerify(function() { return Probe.received("workspace.sync") === 1 }, 5000, "sync sent " + Probe.actions() + " " + Probe.received("workspace.sync") + " " + Probe.workspace.isLoading)
            tryVerify(function() {
                return findChild(view, "serviceStatus:gmail").text.indexOf("Last synced ") === 0
            })
            press(view, findChild(view, "disconnectButton"))
            tryCompare(status, "text", "Not connected")
            verify(!buttons.visible)

            // Shown again: it loads again.
            var loads = Probe.received("workspace.snapshot")
            view.visible = false
            view.visible = true
            tryVerify(function() { return Probe.received("workspace.snapshot") === loads + 1 })
        }

        function test_workspaceErrorsAndReconnectState() {
            var view = createTemporaryObject(workspaceView, top)
            tryCompare(Probe.workspace, "hasSnapshot", true)
            Probe.push('{"type": "workspace.updated", "snapshot": {"state": "reconnect_required",'
                       + ' "email": "ada@example.com", "readGrants": ["drive"], "writeGrants": [],'
                       + ' "observers": {"drive": {"lastSyncError": "Token revoked."}}}}')
            compare(findChild(view, "workspaceStatus").text, "Reconnect needed")
            compare(findChild(view, "workspaceAccount").text, "ada@example.com")
            var reconnect = findChild(view, "reconnectButton")
            verify(reconnect.visible)
            compare(reconnect.text, "Reconnect Google Workspace")
            var error = findChild(view, "serviceError:drive")
            verify(error.visible)
            compare(error.text, "Token revoked.")
            verify(!findChild(view, "serviceError:gmail").visible, "no read access, no status")
            press(view, reconnect)
            tryCompare(reconnect, "text", "Finish in Browser")
            compare(findChild(view, "workspaceStatus").text, "Waiting for authorization")
        }

        function test_reconnectSheetOpensClosesAndStaysDismissed() {
            Probe.push('{"type": "workspace.updated", "snapshot": {"state": "reconnect_required",'
                       + ' "readGrants": [], "writeGrants": [], "observers": {}}}')
            // Shown while already needed: the sheet is up at once.
            var prompt = createTemporaryObject(promptView, top)
            var sheet = findChild(prompt, "workspaceReconnectSheet")
            tryCompare(sheet, "opened", true)
            compare(findChild(sheet.contentItem, "reconnectMessage").text,
                    "Google access expired or was revoked, so Gmail, Drive, and Calendar aren't syncing.")
            var primary = findChild(sheet.contentItem, "reconnectPrimaryButton")
            compare(primary.text, "Reconnect")

            press(prompt, findChild(sheet.contentItem, "notNowButton"))
            tryCompare(sheet, "visible", false)
            verify(Probe.actions().indexOf("WorkspaceSettingsView.not_now") >= 0)
            // Still needed: dismissed stays dismissed.
            Probe.push('{"type": "workspace.updated", "snapshot": {"state": "reconnect_required",'
                       + ' "email": "x@example.com", "readGrants": [], "writeGrants": [], "observers": {}}}')
            verify(!sheet.visible)
            // Connected, then needed again: it comes back.
            Probe.push('{"type": "workspace.updated", "snapshot": {"state": "connected",'
                       + ' "readGrants": [], "writeGrants": [], "observers": {}}}')
            Probe.push('{"type": "workspace.updated", "snapshot": {"state": "reconnect_required",'
                       + ' "readGrants": [], "writeGrants": [], "observers": {}}}')
            tryCompare(sheet, "opened", true)

            // Return presses the primary button: a consent starts in the browser.
            keyClick(Qt.Key_Return)
            tryCompare(primary, "text", "Finish in Browser")
            verify(Probe.actions().indexOf("WorkspaceSettingsView.reconnect") >= 0)
            // The host reports connected: the sheet closes by itself.
            Probe.call("test.workspace.finish")
            tryCompare(sheet, "visible", false)
        }

        function test_noSnapshotNeverShowsTheSheet() {
            var prompt = createTemporaryObject(promptView, top)
            wait(0)
            // Not even made: the sheet is made when it is first raised.
            compare(findChild(prompt, "workspaceReconnectSheet"), null)
            compare(prompt.sheet, null)
            // Connected: still none.
            Probe.push('{"type": "workspace.updated", "snapshot": {"state": "connected",'
                       + ' "readGrants": [], "writeGrants": [], "observers": {}}}')
            compare(prompt.sheet, null)
            // Needed once the prompt is up: made and raised then.
            Probe.push('{"type": "workspace.updated", "snapshot": {"state": "reconnect_required",'
                       + ' "readGrants": [], "writeGrants": [], "observers": {}}}')
            verify(prompt.sheet !== null)
            tryCompare(prompt.sheet, "opened", true)
            compare(findChild(prompt.sheet.contentItem, "reconnectPrimaryButton").text, "Reconnect")
        }

        function test_phoneSectionByState() {
            var view = createTemporaryObject(phoneView, top)
            verify(!view.visible, "no snapshot: no section")
            Probe.showPhone('{"state": "off"}')
            verify(!view.visible, "no number: no section")
            Probe.showPhone('{"state": "off", "number": "+15550100"}')
            verify(view.visible)
            var connect = findChild(view, "phoneConnectButton")
            verify(connect.visible)
            press(view, connect)
            compare(Probe.phoneSteps(), ["startPairing"])

            Probe.showPhone('{"state": "pairing", "number": "+15550100", "code": "123456", "token": "tok"}')
            var code = findChild(view, "phoneQRCode")
            verify(code.visible)
            verify(code.hasCode)
            compare(code.width, 132)
            compare(code.message, "sms:+15550100?&body=LINK%20tok")
            compare(findChild(view, "phoneCode").text, "LINK 123456")
            Probe.showPhone('{"state": "pairing", "number": "+15550100"}')
            verify(!code.visible, "no token: texts only")
            compare(findChild(view, "phoneCode").text, "LINK ")

            Probe.showPhone('{"state": "connecting", "number": "+15550100", "handle": "+49151"}')
            compare(findChild(view, "phoneTextedFrom").text, "+49151")
            press(view, findChild(view, "phoneConfirmButton"))
            press(view, findChild(view, "phoneConfirmCancelButton"))
            compare(Probe.phoneSteps(), ["startPairing", "confirm", "cancel"])

            Probe.showPhone('{"state": "paired", "number": "+15550100", "handle": "+49151"}')
            var disconnect = findChild(view, "phoneDisconnectButton")
            compare(disconnect.text, "Disconnect")
            Probe.setPhoneLoading(true)
            compare(disconnect.text, "Disconnecting…")
            verify(!view.enabled)
            Probe.setPhoneLoading(false)
            Probe.setPhoneError("The local runtime is not running.")
            verify(findChild(view, "phoneError").visible)
            compare(view.footer.indexOf("Torvane answers texts from this number"), 0)
        }

        function test_meetingsSwitchStoresTheChoice() {
            Probe.setMeetingDefault(true)
            var view = createTemporaryObject(meetingsView, top)
            var toggle = findChild(view, "meetingPromptsSwitch")
            verify(toggle.checked)
            press(view, toggle)
            verify(!toggle.checked)
            verify(!Probe.meetingDefault())
            verify(Probe.actions().indexOf("meeting_prompts") >= 0)
            // Written elsewhere: shown when the section is shown again.
            Probe.setMeetingDefault(true)
            view.visible = false
            view.visible = true
            verify(toggle.checked)
        }

        function test_timeBackShowsTheTotalOnlyWithSavedMinutes() {
            var view = createTemporaryObject(timeBackView, top, {
                minutes: 0, runs: 2,
                ideas: [{ title: "Read", detail: "A book", symbol: "no.such.symbol" }]
            })
            verify(!findChild(view, "timeBackTotal").visible)
            verify(!findChild(view, "timeBackIdeas").visible, "no minutes: no ideas either")
            view.minutes = 125
            verify(findChild(view, "timeBackTotal").visible)
            compare(findChild(view, "timeBackFigure").Accessible.name, "2 hours 5 minutes saved")
            compare(findChild(view, "timeBackRuns").text,
                    "Estimated across 2 completed executions · All time")
            verify(findChild(view, "timeBackIdeas").visible)
            compare(findChild(view, "ideaSymbol").name, "sparkles")
        }

        function test_syncedFolderSections() {
            var actionsBefore = Probe.actions().length
            var view = createTemporaryObject(foldersView, top)
            var add = findChild(view, "addSyncedFolder")
            // Shown: it loads; before the answer nothing can be added.
            tryCompare(Probe.folders, "hasSnapshot", true)
            verify(findChild(view, "syncedFoldersEmpty").visible)
            verify(add.enabled)
            compare(findChild(view, "appFolderDetail").text, "Nothing yet")

            Probe.call("test.syncedFolders.set", '{"snapshot": {"appFolder": {"files": 0, "path": "'
                       + Probe.dataRoot + '"}, "folders": [{"id": "f1", "kind": "folder",'
                       + ' "name": "Notes", "path": "/notes", "state": "synced", "files": 1,'
                       + ' "pendingDeletions": 2}]}}')
            var row = findChild(view, "syncedFolder:f1")
            verify(row !== null)
            verify(!findChild(view, "syncedFoldersEmpty").visible)
            compare(findChild(row, "syncedFolderStatus").text, "1 file")
            verify(findChild(row, "deletionPrompt").text.indexOf("2 files are gone") === 0)

            press(view, findChild(row, "revealFolder"))
            compare(Probe.desktopCalls(), ["reveal /notes"])
            press(view, findChild(view, "openAppFolder"))
            tryVerify(function() { return Probe.desktopCalls().length === 2 })

            press(view, findChild(row, "confirmDeletions"))
            tryVerify(function() { return !findChild(row, "deletionPrompt").visible })
            tryCompare(Probe.folders, "isSaving", false)
            press(view, findChild(row, "stopSyncing"))
            tryVerify(function() { return findChild(view, "syncedFolder:f1") === null })
            verify(findChild(view, "syncedFoldersEmpty").visible)

            // "Add…" opens the panel; closing it without a choice changes nothing.
            press(view, add)
            verify(Probe.folders.isChoosing)
            verify(Probe.closeOpenPanel())
            tryCompare(Probe.folders, "isChoosing", false)
            compare(Probe.actions().slice(actionsBefore).filter(a => a.indexOf("SyncedFolders.") === 0),
                    ["SyncedFolders.reveal", "SyncedFolders.open_app_folder",
                     "SyncedFolders.confirm_deletions", "SyncedFolders.remove", "SyncedFolders.add"])
        }

        function test_aDropReachesTheModelAndTheOutlineFollowsTheDrag() {
            var view = createTemporaryObject(dropView, top)
            var outline = findChild(view, "syncedFolderDropOutline")
            var dragged = findChild(view, "dragged")
            verify(!outline.visible)
            dragged.x = 100
            dragged.y = 100
            dragged.Drag.active = true
            tryVerify(function() { return view.drop.isTargeted })
            verify(outline.visible)
            compare(outline.border.width, 2)
            dragged.Drag.drop()
            tryVerify(function() { return !view.drop.isTargeted })
            // A drag inside the window carries no addresses (a desktop's drag carries the
            // files'); the drop still reaches the model, which finds nothing to add.
            compare(Probe.actions().slice(-1), ["SyncedFolders.drop"])
            tryCompare(Probe.folders, "errorMessage",
                       "That can\u2019t be found anymore. Choose or drop a folder or file.")
            compare(Probe.received("syncedFolders.add"), 0)
        }

        function test_headersTintOnlyForTheirAnchor() {
            var view = createTemporaryObject(headersView, top)
            var a = findChild(view, "a"), b = findChild(view, "b"), c = findChild(view, "c")
            compare(a.color, Theme.foreground)
            view.highlight = "phone"
            compare(a.color, Theme.accent)
            compare(b.color, Theme.accent)
            compare(c.color, Theme.foreground)
            view.highlight = "meetings"
            compare(a.color, Theme.foreground)
            compare(c.color, Theme.accent)
        }
    }
}
