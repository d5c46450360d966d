import QtQuick
import QtQuick.Window
import QtTest
import Torvane.Onboarding
import OnboardingTest

Item {
    id: top
    width: 920
    height: 596

    Component {
        id: onboardingView
        OnboardingView { anchors.fill: parent; loadsLegalPages: false }
    }
    Component {
        id: signInView
        SignInView { anchors.fill: parent }
    }
    Component {
        id: readyPage
        ReadyPage { anchors.fill: parent }
    }
    Component {
        id: progress
        SetupProgress {}
    }
    Component {
        id: gateView
        InviteGateView { anchors.fill: parent }
    }
    Component {
        id: inviteSection
        Column {
            width: 600
            property alias section: section
            InviteSection { id: section; width: 600 }
        }
    }
    Component {
        id: timeBackSection
        Column {
            width: 600
            property alias section: section
            GiveTimeBackSection { id: section; width: 600 }
        }
    }

    TestCase {
        name: "FlowViews"
        when: windowShown

        function cleanupTestCase() {
            Probe.stop()
        }
        function make(component, properties) {
            var view = createTemporaryObject(component, top, properties || {})
            verify(view)
            waitForRendering(view)
            return view
        }
        // The centre of a page's main button, from the page's top.
        function centre(view, name) {
            var button = findChild(view, name)
            verify(button, name)
            return button.mapToItem(view, 0, button.height / 2).y
        }

        // The sign-in button stays where it is as its busy indicator comes and goes: a pointer
        // or an agent that aims at the button read as it becomes enabled ("Starting…" becoming
        // "Sign in with Google") must not meet the place it had while busy, one frame later.
        function test_theSignInButtonStaysPutAsItsBusyIndicatorComesAndGoes() {
            Probe.start()
            Probe.setPhase("starting")
            var view = make(signInView, {"session": Probe.session})
            var button = findChild(view, "signInButton")
            var busy = findChild(view, "signInBusy")
            compare(button.text, "Starting…")
            verify(busy.visible)
            var whileBusy = button.mapToItem(view, 0, 0)
            // Below the button, in the margin under it.
            verify(busy.mapToItem(view, 0, 0).y >= whileBusy.y + button.height)
            verify(busy.mapToItem(view, 0, busy.height).y <= view.height)
            Probe.setPhase("signedOut")
            compare(button.text, "Sign in with Google")
            verify(button.enabled)
            verify(!busy.visible)
            waitForRendering(view)
            compare(button.mapToItem(view, 0, 0).y, whileBusy.y, "the button moved once idle")
            fuzzyCompare(button.mapToItem(view, 0, 0).x + button.width / 2, view.width / 2, 0.5)
            compare(view.height - button.mapToItem(view, 0, button.height).y, 40)
        }

        function test_theLegalStepWaitsForItsBoxAndTheSheetOpensTheDocument() {
            Probe.start()
            var view = make(onboardingView, {"session": Probe.session})
            tryCompare(view.flow, "step", "legal")
            var step = findChild(view, "legalStep")
            var button = findChild(step, "legalContinue")
            compare(centre(step, "legalContinue"), top.height / 2 + 83)
            verify(!button.enabled)
            keyClick(Qt.Key_Return)
            compare(view.flow.step, "legal", "Return only while enabled")

            // The privacy policy in its sheet, made with the first document it shows, as the
            // view was told (no page loaded); "Open in browser" keeps it.
            compare(findChild(view, "legalSheet"), null)
            mouseClick(findChild(step, "privacyButton"))
            var sheet = findChild(view, "legalSheet")
            verify(sheet.visible)
            verify(!sheet.loadsPage)
            var panel = findChild(sheet, "legalPanel")
            verify(panel.width >= 720 && panel.height >= 560)
            compare(view.flow.presentedTitle, "Privacy Policy")
            mouseClick(findChild(sheet, "openInBrowser"))
            tryVerify(function() {
                return Probe.workspaceCalls().join() === "openURL http://127.0.0.1:9/legal/privacy"
            })
            verify(sheet.visible, "the sheet stays")
            mouseClick(findChild(sheet, "documentDone"))
            verify(!sheet.visible)

            var box = findChild(step, "agreeToLegal")
            mouseClick(box)
            verify(view.flow.agreedToLegal)
            verify(button.enabled)
            box.checked = false
            verify(!view.flow.agreedToLegal && !button.enabled, "unticking disables it again")
            box.checked = true
            keyClick(Qt.Key_Return)
            compare(view.flow.step, "firstDay")
            compare(Probe.funnel("onboarding_action", "action"), ["legal_accepted"])
            var firstDay = findChild(view, "firstDayPage")
            compare(centre(firstDay, "getStarted"), top.height / 2 + 83)
            mouseClick(findChild(firstDay, "getStarted"))
            compare(view.flow.step, "privacy")
            compare(Probe.actions().slice(-1), ["OnboardingView.get_started"])
        }

        function test_theBarShowsOnlyOverTheSetupStepsAndReadsAsOneElement() {
            Probe.start('{"workspace":{"snapshot":{"state":"disconnected"}}}')
            var view = make(onboardingView, {"session": Probe.session})
            tryCompare(view.flow, "step", "legal")
            var bar = findChild(view, "setupProgress")
            verify(!bar.visible)
            view.flow.continueFrom("firstDay")
            view.flow.continueFrom("privacy")
            compare(view.flow.step, "workspace")
            verify(bar.visible)
            compare(bar.Accessible.name, "Step 1 of 4")
            compare(bar.width, 240)
            view.flow.showPrivacy()
            verify(!bar.visible, "hidden on the detour")
            view.flow.continueFrom("privacy")
            view.flow.continueFrom("workspace")
            compare(bar.Accessible.name, "Step 2 of 4")
        }

        function test_eachStepOnScreenIsTheFlowsWithItsValuesAndSignals() {
            Probe.start('{"workspace":{"snapshot":{"state":"disconnected"}}}')
            var view = make(onboardingView, {"session": Probe.session})
            tryCompare(view.flow, "step", "legal")
            var loader = findChild(view, "onboardingStep")
            verify(findChild(loader, "legalStep"))
            view.flow.continueFrom("firstDay")
            compare(view.flow.step, "privacy")
            compare(loader.item.flow, view.flow)
            verify(!loader.item.isDetour)
            view.flow.continueFrom("privacy")
            compare(view.flow.step, "workspace")
            loader.item.privacyRequested()
            compare(view.flow.step, "privacy", "the step's privacy link opens the detour")
            verify(loader.item.isDetour)
            view.flow.continueFrom("privacy")
            compare(view.flow.step, "workspace")
            view.flow.continueFrom("workspace")
            compare(view.flow.step, "accessibility")
            var first = loader.item
            compare(first.permission, "accessibility")
            compare(first.session, Probe.session)
            view.flow.continueFrom("accessibility")
            compare(view.flow.step, "screenRecording")
            verify(loader.item !== first, "each permission is a page of its own")
            compare(loader.item.permission, "screenRecording")
            view.flow.continueFrom("screenRecording")
            view.flow.continueFrom("chrome")
            var start = findChild(loader, "startWalkthrough")
            verify(start, "the last page")
            mouseClick(start)
            tryVerify(function() {
                return Probe.actions().indexOf("OnboardingView.start_walkthrough") >= 0
            }, 5000, "the page's start reaches the flow")
        }

        function test_segmentsUpToTheCurrentStepAreFilled() {
            var cases = [{"current": 0, "filled": 1}, {"current": 3, "filled": 4}]
            for (var i = 0; i < cases.length; ++i) {
                var bar = make(progress, {"current": cases[i].current, "count": 4})
                var filled = 0
                var segments = 0
                for (var c = 0; c < bar.children.length; ++c) {
                    var child = bar.children[c]
                    if (child.height !== 4)
                        continue
                    ++segments
                    if (Qt.colorEqual(child.color, bar.children[0].color) && c < cases[i].filled)
                        ++filled
                    compare(child.width, (240 - 18) / 4)
                }
                compare(segments, 4)
                compare(filled, cases[i].filled)
                bar.destroy()
            }
        }

        function test_theReadyButtonStaysPutAsTheErrorComesAndGoes() {
            var page = make(readyPage, {})
            var before = centre(page, "startWalkthrough")
            compare(before, top.height / 2 + 83)
            page.error = "The recorder could not start."
            waitForRendering(page)
            verify(findChild(page, "readyError").visible)
            compare(centre(page, "startWalkthrough"), before)
            page.isLeaving = true
            verify(!findChild(page, "startWalkthrough").enabled)
        }

        function test_theGateKeepsItsLayoutAndPastesTheCodeOfALink() {
            Probe.start()
            Probe.session.inviteCode = ""
            var view = make(gateView, {"session": Probe.session})
            var field = findChild(view, "inviteCodeField")
            var paste = findChild(view, "pasteButton")
            var join = findChild(view, "joinButton")
            compare(field.width, 240)
            compare(paste.mapToItem(view, 0, 0).x - field.mapToItem(view, field.width, 0).x, 8)
            compare(field.mapToItem(view, field.width / 2, 0).x, top.width / 2, "the field centred")
            verify(!join.enabled)
            Probe.session.inviteCode = "   "
            verify(!join.enabled, "blank")

            Probe.setClipboard("Join me: https://torvane.example/invite/AB-12?ref=me")
            mouseClick(paste)
            compare(Probe.session.inviteCode, "AB-12")
            compare(field.text, "AB-12")
            verify(join.enabled)
            compare(Probe.actions().slice(-1), ["InviteGateView.paste"])
            Probe.setClipboard("")
            mouseClick(paste)
            compare(Probe.session.inviteCode, "AB-12", "nothing to paste: the field stays")

            // The waitlist question gives way to the thank-you line at once.
            var picker = findChild(view, "heardFromPicker")
            verify(picker.visible)
            compare(picker.Accessible.name, "How did you find us?")
            compare(picker.text, "Choose\u2026")
            mouseClick(picker)
            var answers = findChild(view, "heardFromAnswers")
            tryCompare(answers, "opened", true)
            // The fifth answer, "Google or YouTube".
            var rows = findChild(answers.contentItem, "heardFromAnswerRows").children
            var google = null
            for (var i = 0; i < rows.length; ++i) {
                if (rows[i].text === "Google or YouTube")
                    google = rows[i]
            }
            verify(google)
            mouseClick(google)
            verify(!picker.visible)
            verify(findChild(view, "heardFromThanks").visible)
            compare(view.model.answer, "google")
        }

        function test_theKeyboardAloneAnswersTheWaitlistQuestion() {
            Probe.start()
            var view = make(gateView, {"session": Probe.session})
            var picker = findChild(view, "heardFromPicker")
            picker.forceActiveFocus()
            keyClick(Qt.Key_Space)
            var answers = findChild(view, "heardFromAnswers")
            tryCompare(answers, "opened", true)
            var rows = findChild(answers.contentItem, "heardFromAnswerRows").children
            verify(rows[0].activeFocus, "the first answer takes the keyboard")
            keyClick(Qt.Key_Down)
            verify(rows[1].activeFocus)
            keyClick(Qt.Key_Up)
            verify(rows[0].activeFocus)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Space)
            tryCompare(answers, "opened", false)
            verify(!picker.visible)
            compare(view.model.answer, view.model.answers[1].key)
        }

        function test_theInviteSectionsShowTheLinkItsCountAndAllGivenAway() {
            Probe.start('{"invites":{"remaining":0}}')
            var account = make(inviteSection, {})
            account.section.session = Probe.session
            account.section.visible = false
            account.section.visible = true
            tryVerify(function() { return findChild(account, "copyInviteLink").visible })
            verify(!findChild(account, "copyInviteLink").enabled, "none left")
            compare(findChild(account, "invitesLeft").text, "0")
            compare(findChild(account, "inviteLinkText").text, "https://torvane.invalid/i/stand-in")

            var timeBack = make(timeBackSection, {})
            var detail = findChild(timeBack, "giveTimeBackDetail")
            compare(detail.text, "Anyone with your link skips the waitlist \u00b7 3 invites left",
                    "the placeholder while loading")
            timeBack.section.session = Probe.session
            timeBack.section.visible = false
            timeBack.section.visible = true
            tryCompare(detail, "text", "You\u2019ve given away all your invites.")
            verify(!findChild(timeBack, "giveTimeBackCopy").enabled)
        }

        // The sections as the app places them in the Settings window: the invite link in the
        // Account page's slot, giving time back in the Time Back page's, once each.
        function test_theAppPlacesTheInviteSectionsInTheirSettingsSlots() {
            Probe.start()
            var cases = [{"slot": "account", "file": "InviteSection.qml", "child": "copyInviteLink"},
                         {"slot": "timeBack", "file": "GiveTimeBackSection.qml", "child": "giveTimeBackCopy"}]
            for (var i = 0; i < cases.length; ++i) {
                var c = cases[i]
                Probe.settingsSections(c.slot)
                var urls = Probe.settingsSections(c.slot)
                var ours = urls.filter(function(u) { return String(u).endsWith("/Torvane/Onboarding/" + c.file) })
                compare(ours.length, 1, c.slot)
                var component = Qt.createComponent(ours[0])
                compare(component.status, Component.Ready, c.slot + ": " + component.errorString())
                var section = createTemporaryObject(component, top, {"session": Probe.session})
                verify(section, c.slot)
                verify(findChild(section, c.child), c.slot)
            }
        }
    }
}
