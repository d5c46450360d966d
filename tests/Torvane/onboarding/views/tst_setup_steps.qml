import QtQuick
import QtTest
import QtQuick.Window
import Torvane.Onboarding
import OnboardingTest

Item {
    id: top
    width: 920
    height: 596

    // The flow a step moves on: it records each continue.
    Component {
        id: flowMaker
        QtObject {
            property var continued: []
            function continueFrom(step) { continued = continued.concat([step]) }
        }
    }
    Component {
        id: permissionStep
        PermissionStep { anchors.fill: parent }
    }
    Component {
        id: workspaceStep
        WorkspaceStep { anchors.fill: parent }
    }
    Component {
        id: chromeStep
        ChromeStep { anchors.fill: parent }
    }
    Component {
        id: privacyStep
        PrivacyStep { anchors.fill: parent }
    }
    Component {
        id: page
        SetupPage {
            anchors.fill: parent
            title: "Torvane helps you in your apps"
            detail: "One line."
            buttons: Component { SetupButton { text: "Continue" } }
        }
    }
    Component {
        id: statusLine
        SetupStatus { look: "success"; text: "Accessibility is on" }
    }
    Component {
        id: spacingMaker
        SetupSpacing {}
    }

    TestCase {
        name: "SetupSteps"
        when: windowShown

        property QtObject flow: null

        function init() {
            flow = createTemporaryObject(flowMaker, top)
        }
        function cleanupTestCase() {
            Probe.stop()
        }

        function step(component, properties) {
            var all = {"session": Probe.session, "flow": flow}
            for (var key in properties)
                all[key] = properties[key]
            var view = createTemporaryObject(component, top, all)
            verify(view)
            waitForRendering(view)
            return view
        }
        function button(view) {
            return findChild(view, "stepButton")
        }
        function statusKind(view) {
            return view.model.statusKind
        }
        // The file the user chooses in the save panel (Qt's own panel is driven on the test
        // desktop; here the step's model is answered as the panel answers it).
        function choose(view, folder) {
            view.model.answerSave("file://" + folder + "/Torvane Recovery Code.txt")
        }
        function saveRequests(view) {
            var spy = createTemporaryQmlObject(
                "import QtTest; SignalSpy { signalName: \"saveRequested\" }", top)
            spy.target = view.model
            return spy
        }
        function actionsSince(before) {
            return Probe.actions().slice(before)
        }

        // ---- the page ------------------------------------------------------------------

        function test_theCaptionAndTheStatusNeverMoveTheHeadingOrTheButton() {
            Probe.start()
            var withCaption = createTemporaryObject(page, top, {"caption": "One line of lead-in."})
            var without = createTemporaryObject(page, top, {"caption": ""})
            waitForRendering(without)
            var headingWith = findChild(withCaption, "setupHeading")
            var headingWithout = findChild(without, "setupHeading")
            compare(headingWithout.y, headingWith.y, "an empty caption keeps its line")
            var detail = findChild(without, "setupDetail")
            var row = findChild(without, "setupButtonRow")
            var before = [headingWithout.y, detail.y, detail.height, row.y]
            without.status = statusLine
            waitForRendering(without)
            compare([headingWithout.y, detail.y, detail.height, row.y], before)
            verify(findChild(without, "statusSuccess").visible)
            without.detail = "A detail long enough to take the two lines the page keeps for it, and then some more words so that it would need a third line at this width of the page."
            waitForRendering(without)
            compare(detail.height, before[2], "two lines, whatever the detail holds")
            compare(row.y, before[3])
        }

        function test_thePrivacyLinkSitsAtTheRowsEndAndIsAUserAction() {
            Probe.start()
            var view = createTemporaryObject(page, top, {"session": Probe.session})
            var link = findChild(view, "privacyLink")
            verify(!link.visible, "offered only when the step asks")
            view.offersPrivacy = true
            waitForRendering(view)
            verify(link.visible)
            compare(link.Accessible.name, "Have questions about privacy?")
            var row = findChild(view, "setupButtonRow")
            var end = link.mapToItem(view, link.width, 0).x
            compare(view.width - end, 61, "the link's trailing edge from the page's")
            var centre = link.mapToItem(view, 0, link.height / 2).y
            compare(row.mapToItem(view, 0, row.height / 2).y - centre, 1, "raised by one point")
            var spy = createTemporaryQmlObject(
                "import QtTest; SignalSpy { signalName: \"privacyRequested\" }", top)
            spy.target = view
            var before = Probe.actions().length
            mouseClick(link)
            compare(spy.count, 1)
            compare(actionsSince(before), ["SetupPage.privacy_questions"])
            // Another spacing moves the link with it.
            var spacing = createTemporaryObject(spacingMaker, top, {"privacyLinkTrailing": 80})
            view.spacing = spacing
            waitForRendering(view)
            compare(view.width - link.mapToItem(view, link.width, 0).x, 80)
        }

        // ---- the permission steps ---------------------------------------------------------

        function test_accessibilityAsksUntilGrantedThenContinues() {
            Probe.start()
            Probe.beginRun()
            Probe.setPermission("accessibility", false)
            var view = step(permissionStep, {"permission": "accessibility"})
            compare(view.model.title, "Torvane helps you in your apps")
            compare(button(view).text, "Enable Accessibility")
            compare(statusKind(view), "")
            var before = Probe.actions().length
            mouseClick(button(view))
            compare(actionsSince(before), ["PermissionStep.enable"])
            compare(Probe.funnel("onboarding_action", "action"), ["permission_requested"])
            compare(Probe.funnel("onboarding_action", "permission"), ["Accessibility"])
            // The bus stayed off: the model says so, and that line replaces every other.
            compare(statusKind(view), "error")
            verify(findChild(view, "statusError").visible)

            Probe.setPermission("accessibility", true)
            compare(button(view).text, "Continue")
            compare(statusKind(view), "on")
            compare(view.model.statusText, "Accessibility is on")
            keyClick(Qt.Key_Return)
            compare(flow.continued, ["accessibility"])
            compare(Probe.actions().slice(-1), ["PermissionStep.continue"])
            compare(Probe.funnel("onboarding_action", "action").slice(-1), ["permissions_continue"])
        }

        function test_screenRecordingConfirmsTheScreenThenContinuesAfterItsBeat() {
            Probe.start()
            Probe.beginRun()
            Probe.setPermission("screenRecording", false)
            var view = step(permissionStep, {"permission": "screenRecording"})
            compare(button(view).text, "Enable Screen Recording")
            compare(statusKind(view), "")
            Probe.setPermission("screenRecording", true)
            compare(button(view).text, "Ask for access")
            compare(statusKind(view), "ready")
            compare(view.model.statusText, "Screen Recording is on. Now click Ask for access.")
            compare(findChild(view, "statusReady").Accessible.name,
                    "Screen Recording is on. Now click Ask for access.")

            Probe.setCheck("hold")
            var before = Probe.actions().length
            mouseClick(button(view))
            compare(actionsSince(before), ["OnboardingView.check_screen_access"])
            compare(statusKind(view), "waiting")
            compare(view.model.statusText, "Waiting for screen access\u2026")
            verify(!button(view).enabled)
            // A second press while the check waits does nothing.
            mouseClick(button(view))
            keyClick(Qt.Key_Return)
            compare(Probe.checks, 1)

            Probe.releaseCheck(true)
            tryCompare(view.model, "statusKind", "confirmed")
            compare(view.model.statusText, "Screen access confirmed")
            verify(!button(view).enabled)
            compare(Probe.funnel("onboarding_check_completed", "status"), ["succeeded"])
            compare(Probe.funnel("onboarding_check_completed", "check"), ["screen_access"])
            Probe.advance(799)
            compare(flow.continued, [], "not before its beat")
            Probe.advance(1)
            tryCompare(flow, "continued", ["screenRecording"])
        }

        function test_aFailedCheckSaysWhyAndOffersTryAgain() {
            var cases = [
                {"name": "no window", "keyWindow": false, "mainWindow": false,
                 "message": "Reopen the Torvane window and try again.", "detail": "",
                 "status": "blocked", "reason": "window_missing", "code": ""},
                {"name": "a capture error", "keyWindow": true, "mainWindow": true,
                 "message": "Torvane can\u2019t see your screen yet. Make sure Torvane may read the X11 display, then try again.",
                 "detail": "No window matches target window id 7",
                 "status": "failed", "reason": "capture_failed", "code": "2"},
            ]
            for (var i = 0; i < cases.length; ++i) {
                var c = cases[i]
                Probe.start()
                Probe.beginRun()
                Probe.setKeyWindow(c.keyWindow)
                Probe.setCheck("fail")
                var view = step(permissionStep, {"permission": "screenRecording"})
                if (!c.mainWindow)
                    view.model.window = null
                mouseClick(button(view))
                tryCompare(view.model, "statusKind", "failed", 5000, c.name)
                compare(view.model.statusText, c.message, c.name)
                compare(view.model.statusDetail, c.detail, c.name)
                compare(view.model.feedbackText,
                        c.detail === "" ? c.message : c.message + "\n" + c.detail, c.name)
                // "Share feedback" under the failure, about both its texts (the step's scene
                // above holds pieces of the app's own cards, with links of their own).
                var link = findChild(findChild(view, "statusFailed"), "shareFeedback")
                verify(link && link.visible, c.name)
                compare(link.shown, view.model.feedbackText, c.name)
                compare(button(view).text, "Try again", c.name)
                verify(button(view).enabled, c.name)
                compare(Probe.funnel("onboarding_check_completed", "status"), [c.status], c.name)
                compare(Probe.funnel("onboarding_check_completed", "reason"), [c.reason], c.name)
                compare(Probe.funnel("onboarding_check_completed", "errorCode"), [c.code], c.name)
                view.destroy()
            }
        }

        function test_aCheckThatEndsAfterSignOutContinuesNothing() {
            Probe.start()
            Probe.beginRun()
            Probe.setCheck("hold")
            var view = step(permissionStep, {"permission": "screenRecording"})
            mouseClick(button(view))
            Probe.setPhase("signedOut")
            Probe.releaseCheck(true)
            tryCompare(view.model, "access", "ready")
            compare(Probe.funnel("onboarding_check_completed", "status"), ["cancelled"])
            compare(Probe.funnel("onboarding_check_completed", "reason"),
                    ["session_or_permissions_changed"])
            Probe.advance(1000)
            compare(flow.continued, [])
        }

        function test_aCheckOutlivesItsStepButNotItsFlow() {
            Probe.start()
            Probe.setCheck("hold")
            var view = step(permissionStep, {"permission": "screenRecording"})
            mouseClick(button(view))
            view.destroy()
            wait(0)
            Probe.releaseCheck(true)
            tryVerify(function() { return Probe.pendingTimers() === 1 }, 5000, "the beat runs on")
            Probe.advance(800)
            tryCompare(flow, "continued", ["screenRecording"], 5000, "the flow still moves on")

            // A flow that has gone meanwhile is left alone.
            var gone = createTemporaryObject(flowMaker, top)
            view = step(permissionStep, {"permission": "screenRecording", "flow": gone})
            mouseClick(button(view))
            view.destroy()
            gone.destroy()
            wait(0)
            Probe.releaseCheck(true)
            tryVerify(function() { return Probe.pendingTimers() === 1 })
            Probe.advance(800)
            wait(0)
            compare(Probe.checks, 2)
        }

        // ---- Google Workspace -------------------------------------------------------------

        function test_aConnectedWorkspaceContinues() {
            Probe.start('{"workspace":{"snapshot":{"state":"connected","readGrants":["gmail"]}}}')
            Probe.beginRun()
            var view = step(workspaceStep, {})
            tryCompare(view.model, "statusKind", "connected")
            compare(view.model.statusText, "Google Workspace is connected")
            compare(button(view).text, "Continue")
            var before = Probe.actions().length
            keyClick(Qt.Key_Return)
            compare(actionsSince(before), ["WorkspaceStep.continue"])
            compare(Probe.funnel("onboarding_action", "permission"), ["Google Workspace"])
            compare(flow.continued, ["workspace"])
        }

        function test_connectingWaitsForTheBrowserUntilTheWorkspaceReportsItself() {
            Probe.start('{"workspace":{"consent":"browser"}}')
            Probe.beginRun()
            var view = step(workspaceStep, {})
            tryCompare(button(view), "text", "Connect Google Workspace")
            tryVerify(function() { return button(view).enabled })
            mouseClick(button(view))
            compare(Probe.actions().slice(-1), ["WorkspaceStep.connect"])
            verify(!button(view).enabled, "disabled while the model loads")
            tryCompare(button(view), "text", "Finish in Browser")
            verify(button(view).enabled)
            mouseClick(button(view))
            compare(Probe.funnel("onboarding_action", "action"),
                    ["permission_requested", "permission_requested"])
            tryVerify(function() { return button(view).enabled })
            verify(Probe.call("test.workspace.finish"))
            tryCompare(button(view), "text", "Continue")
            compare(statusKind(view), "connected")
            compare(flow.continued, [], "the user continues")
        }

        function test_aFailedConnectionShowsItsErrorAndTryAgain() {
            Probe.start('{"methods":{"workspace.connect":[{"respond":{"ok":false,"error":"Google refused the request."}}]}}')
            var view = step(workspaceStep, {})
            tryVerify(function() { return button(view).enabled })
            mouseClick(button(view))
            tryCompare(view.model, "statusKind", "error")
            compare(view.model.statusText, "Google refused the request.")
            compare(button(view).text, "Try again")
            // "Share feedback" beside the error, about its text.
            var link = findChild(view, "shareFeedback")
            verify(link && link.visible)
            compare(link.shown, "Google refused the request.")
            compare(link.Accessible.name, "Share feedback")
        }

        function test_aWorkspaceToReconnectOffersTheConnectionAgain() {
            Probe.start('{"workspace":{"snapshot":{"state":"reconnect_required"}}}')
            var view = step(workspaceStep, {})
            tryVerify(function() { return Probe.session.workspace.state === "reconnect_required" })
            compare(statusKind(view), "")
            compare(button(view).text, "Connect Google Workspace")
        }

        // ---- Chrome -----------------------------------------------------------------------

        function test_installingWaitsAndAsksEveryTwoSecondsUntilTheExtensionArrives() {
            Probe.start('{"runs":{"awaitsExtension":true}}')
            Probe.beginRun()
            var view = step(chromeStep, {})
            compare(button(view).text, "Install Chrome extension")
            verify(findChild(view, "skipLink").visible)
            compare(statusKind(view), "")
            compare(Probe.pendingTimers(), 0, "no polling before the press")
            var before = Probe.actions().length
            mouseClick(button(view))
            compare(actionsSince(before), ["ChromeStep.install"])
            compare(Probe.funnel("onboarding_action", "permission"), ["Chrome extension"])
            compare(statusKind(view), "waiting")
            compare(view.model.statusText, "Waiting for you to click Add to Chrome\u2026")
            compare(button(view).text, "Finish in Chrome")
            tryCompare(Probe.session.browser, "isLoading", false)
            compare(Probe.received("browser.connect"), 1)
            var snapshots = Probe.received("browser.snapshot")
            Probe.advance(1999)
            compare(Probe.received("browser.snapshot"), snapshots)
            Probe.advance(1)
            tryVerify(function() { return Probe.received("browser.snapshot") === snapshots + 1 })
            tryVerify(function() { return Probe.pendingTimers() === 1 })
            Probe.advance(2000)
            tryVerify(function() { return Probe.received("browser.snapshot") === snapshots + 2 })

            compare(Probe.activations, 0)
            verify(Probe.call("test.browser.installExtension"))
            tryCompare(view.model, "statusKind", "installed")
            compare(view.model.statusText, "The Chrome extension is installed")
            compare(button(view).text, "Continue")
            verify(!findChild(view, "skipLink").visible)
            compare(Probe.activations, 1, "the app came back over the browser")
            tryVerify(function() { return Probe.pendingTimers() === 0 }, 5000, "the polling ended")
            compare(flow.continued, [])
            keyClick(Qt.Key_Return)
            compare(flow.continued, ["chrome"])
            compare(Probe.actions().slice(-1), ["ChromeStep.continue"])
        }

        function test_anExtensionThatArrivesByItselfLeavesTheWindowWhereItIs() {
            Probe.start('{"runs":{"awaitsExtension":true}}')
            var view = step(chromeStep, {})
            verify(Probe.call("test.browser.installExtension"))
            tryCompare(view.model, "statusKind", "installed")
            compare(Probe.activations, 0)
        }

        function test_skippingContinuesAndLeavingEndsThePolling() {
            Probe.start('{"runs":{"awaitsExtension":true}}')
            Probe.beginRun()
            var view = step(chromeStep, {})
            mouseClick(button(view))
            tryCompare(Probe.session.browser, "isLoading", false)
            compare(Probe.pendingTimers(), 1)
            var before = Probe.actions().length
            mouseClick(findChild(view, "skipLink"))
            compare(actionsSince(before), ["ChromeStep.skip"])
            compare(Probe.funnel("onboarding_action", "action").slice(-1), ["chrome_skipped"])
            compare(flow.continued, ["chrome"])
            view.destroy()
            wait(0)
            compare(Probe.pendingTimers(), 0)
        }

        function test_anInstalledExtensionWithAnErrorShowsTheErrorAndContinues() {
            Probe.start('{"methods":{"browser.snapshot":[{"respond":{"ok":false,"error":"The bridge did not answer."}}]}}')
            var view = step(chromeStep, {})
            // The extension is there (the host says so), while the model's own request failed.
            verify(Probe.call("test.run", '{"actions":[{"event":{"type":"browser.updated","snapshot":{"connection":{"enabled":true,"profile":"Default","profiles":[],"state":"ready"},"tasks":[]}}},{"respond":{}}]}'))
            tryCompare(view.model, "isInstalled", true)
            Probe.session.browser.refresh()
            tryCompare(view.model, "statusKind", "error")
            compare(view.model.statusText, "The bridge did not answer.")
            compare(button(view).text, "Continue")
            verify(!findChild(view, "skipLink").visible)
        }

        // ---- privacy ----------------------------------------------------------------------

        function test_withoutACloudWorkspaceOrOnADetourNothingIsOffered() {
            var cases = [
                {"name": "in order", "detour": false, "cloud": false, "title": "Continue",
                 "action": "PrivacyStep.continue"},
                {"name": "a detour", "detour": true, "cloud": true, "title": "Back",
                 "action": "PrivacyStep.back"},
            ]
            for (var i = 0; i < cases.length; ++i) {
                var c = cases[i]
                Probe.start()
                Probe.setCloud(c.cloud)
                flow = createTemporaryObject(flowMaker, top)
                var view = step(privacyStep, {"isDetour": c.detour})
                tryVerify(function() { return view.model.hadRecoveryCode !== undefined })
                verify(view.model.detail.endsWith("[private, even from us]."), c.name)
                compare(button(view).text, c.title, c.name)
                verify(!findChild(view, "skipRecoveryCode").visible, c.name)
                compare(view.model.statusKind, "", c.name)
                var before = Probe.actions().length
                keyClick(Qt.Key_Return)
                compare(actionsSince(before), [c.action], c.name)
                compare(flow.continued, ["privacy"], c.name)
                view.destroy()
            }
        }

        function test_theOfferWaitsForTheStatusCheckAndACancelledSaveMakesNoCode() {
            Probe.start('{"research":{"enabled":false,"revision":"1","cloud":true},"methods":{"vault.recovery.status":[{"hold":true}]}}')
            tryVerify(function() { return Probe.session.researchConsent.cloud === true })
            var view = step(privacyStep, {"usesSavePanel": false})
            var requests = saveRequests(view)
            compare(button(view).text, "Download recovery code")
            verify(view.model.detail.endsWith(", so start by downloading a recovery code in case you lose this computer."))
            verify(findChild(view, "skipRecoveryCode").visible)
            verify(!button(view).enabled, "disabled until the status check ends")
            verify(Probe.call("test.release", '{"result":{"set":false}}'))
            tryVerify(function() { return button(view).enabled })

            mouseClick(button(view))
            tryCompare(requests, "count", 1)
            // The Downloads folder where there is one, else the home folder: one that exists.
            var folder = String(requests.signalArguments[0][0])
            verify(folder.startsWith("file:///"), folder)
            verify(Probe.fileMode(decodeURIComponent(folder.substring(7))) >= 0, folder)
            compare(requests.signalArguments[0][1], "Torvane Recovery Code.txt")
            compare(requests.signalArguments[0][2], "Keep your recovery code somewhere safe, like your password manager. Torvane can\u2019t recover it for you.")
            view.model.answerSave("")
            wait(0)
            compare(Probe.received("vault.recovery.create"), 0)
            compare(button(view).text, "Download recovery code")
            verify(button(view).enabled)
        }

        function test_aSavedCodeIsWrittenForTheUserAloneAndLetGo() {
            Probe.start('{"research":{"enabled":false,"revision":"1","cloud":true}}')
            tryVerify(function() { return Probe.session.researchConsent.cloud === true })
            var view = step(privacyStep, {"usesSavePanel": false})
            var requests = saveRequests(view)
            tryVerify(function() { return button(view).enabled })
            var path = Probe.folder + "/Torvane Recovery Code.txt"
            Probe.writeFile(path, "an older file")
            var before = Probe.actions().length
            keyClick(Qt.Key_Return)
            compare(actionsSince(before), ["PrivacyStep.download_recovery_code"])
            tryCompare(requests, "count", 1)
            choose(view, Probe.folder)
            tryCompare(view.model, "statusKind", "saved")
            compare(view.model.statusText, "Recovery code saved")
            var lines = Probe.readFile(path).split("\n")
            compare(lines.length, 16, "fifteen lines, each ended by a line feed")
            compare(lines[0], "Torvane recovery code")
            verify(lines[2].length > 0, "the code")
            verify(lines[4].startsWith("Made ") && lines[4].endsWith("."))
            compare(lines[6], "If you lose every device signed in to Torvane, this code unlocks your data on a new computer:")
            compare(lines[9], "2. On \u201cUnlock your workspace,\u201d click \u201cOr use your recovery code.\u201d")
            compare(lines[14], "Making a new code in Settings \u2192 Account replaces this one, and this one stops working.")
            compare(Probe.fileMode(path), 0o600)
            compare(Probe.session.recoveryCode, "", "the app lets go of the code")
            compare(button(view).text, "Continue")
            verify(!findChild(view, "skipRecoveryCode").visible)

            mouseClick(findChild(view, "showSavedFile"))
            compare(Probe.actions().slice(-1), ["PrivacyStep.show_recovery_code"])
            tryVerify(function() { return Probe.workspaceCalls().join() === "reveal " + path })
            keyClick(Qt.Key_Return)
            compare(flow.continued, ["privacy"])
        }

        function test_aFileThatCannotBeWrittenAlertsAndKeepsTheOffer() {
            Probe.start('{"research":{"enabled":false,"revision":"1","cloud":true}}')
            tryVerify(function() { return Probe.session.researchConsent.cloud === true })
            var view = step(privacyStep, {"usesSavePanel": false})
            var requests = saveRequests(view)
            tryVerify(function() { return button(view).enabled })
            mouseClick(button(view))
            tryCompare(requests, "count", 1)
            choose(view, Probe.folder + "/missing")
            var alert = findChild(view, "recoverySaveFailure")
            tryCompare(alert, "visible", true)
            compare(alert.message, "\u201c" + Probe.folder + "/missing/Torvane Recovery Code.txt\u201d can\u2019t be written: No such file or directory.")
            compare(Probe.received("vault.recovery.create"), 0, "the code the user holds still works")
            compare(view.model.savedFile, "")
            compare(button(view).text, "Download recovery code")
        }

        function test_anAccountWithACodeOrAFailedCreationShowsItsState() {
            Probe.start('{"research":{"enabled":false,"revision":"1","cloud":true},"vault":{"recoveryCode":"KEPT"}}')
            tryVerify(function() { return Probe.session.researchConsent.cloud === true })
            var view = step(privacyStep, {})
            tryCompare(button(view), "text", "Continue", 5000, "a code exists: nothing is offered")
            verify(view.model.detail.endsWith("."))
            view.destroy()

            Probe.start('{"research":{"enabled":false,"revision":"1","cloud":true},"methods":{"vault.recovery.create":[{"respond":{"ok":false,"error":"The workspace is locked."}}]}}')
            tryVerify(function() { return Probe.session.researchConsent.cloud === true })
            view = step(privacyStep, {"usesSavePanel": false})
            var requests = saveRequests(view)
            tryVerify(function() { return button(view).enabled })
            mouseClick(button(view))
            tryCompare(requests, "count", 1)
            view.model.answerSave("file://" + Probe.folder + "/failed.txt")
            tryCompare(view.model, "statusKind", "error")
            compare(view.model.statusText, "The workspace is locked.")
            compare(button(view).text, "Download recovery code")
            compare(Probe.readFile(Probe.folder + "/failed.txt"), "")
        }
    }
}
