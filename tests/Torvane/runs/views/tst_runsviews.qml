import QtQuick
import QtQuick.Controls
import QtTest
import Torvane.Runs
import RunsTest

Item {
    id: top
    width: 800
    height: 640

    Component {
        id: cardView
        ExecutionInputView {
            width: 480
            executions: Probe.executions
            browser: Probe.browser
            chatId: "c1"
            request: ({})
        }
    }
    Component {
        id: setupView
        BrowserSetupView {
            width: 480
            model: Probe.browser
        }
    }
    Component {
        id: optionsView
        ExecutionOptionsInput {
            width: 420
            options: ["A", "B"]
            executions: Probe.executions
            chatId: "c1"
            hasStop: true
            dismissLabel: "Dismiss"
        }
    }

    TestCase {
        name: "RunsViews"
        when: windowShown

        function question(id, options, access) {
            var q = {"askedAt": "2026-12-01T10:00:00Z", "id": id, "question": "Which table?"}
            if (options !== undefined)
                q.options = options
            if (access !== undefined)
                q.access = access
            return q
        }

        function card(request, scenario) {
            Probe.restart(scenario === undefined ? "{}" : scenario)
            var view = createTemporaryObject(cardView, top, {"request": request})
            verify(view !== null)
            return view
        }

        function answered() {
            return JSON.parse(Probe.lastParams("executions.answerInput"))
        }

        function test_aChoiceButtonSendsItsOptionAsItStands() {
            var view = card(question("q1", ["A", " ", "B "]),
                            '{"runs": {"questions": [{"id": "q1", "chatId": "c1"}]}}')
            var a = findChild(view, "choice:A")
            var b = findChild(view, "choice:B ")
            verify(a !== null && b !== null)
            compare(findChild(view, "choice: "), null)
            compare(a.Accessible.name, "A")
            compare(findChild(findChild(view, "executionAnswerField"), "fieldPlaceholder").text,
                    "Something else\u2026")
            mouseClick(b)
            tryVerify(function() { return Probe.received("executions.answerInput") === 1 })
            compare(answered(), {"answer": "B ", "chatId": "c1", "requestId": "q1"})
            verify(!findChild(view, "executionAccessRow").visible)
        }

        function test_aQuestionWithoutOptionsMayContinueEmpty() {
            var view = card(question("q1", [" ", "\n"]),
                            '{"runs": {"questions": [{"id": "q1", "chatId": "c1"}]}}')
            var field = findChild(view, "executionAnswerField")
            var send = findChild(view, "executionSendAnswer")
            compare(findChild(field, "fieldPlaceholder").text, "Your answer (optional)")
            compare(send.Accessible.name, "Continue")
            verify(send.enabled)
            compare(findChild(view, "executionQuestion").text, "Which table?")
            mouseClick(send)
            tryVerify(function() { return Probe.received("executions.answerInput") === 1 })
            compare(answered().answer, "")
        }

        function test_theProposedAnswerIsSentAsTypedAndARefusalShows() {
            var view = card(question("q1", [" table "]),
                            '{"runs": {"refuseAnswer": "The run has ended."}}')
            var field = findChild(view, "executionAnswerField")
            compare(field.text, " table ")
            compare(findChild(field, "fieldPlaceholder").text, "Your answer")
            field.forceActiveFocus()
            keyClick(Qt.Key_Return)
            tryVerify(function() { return Probe.received("executions.answerInput") === 1 })
            compare(answered().answer, " table ")
            var error = findChild(view, "executionInputError")
            tryCompare(error, "text", "The run has ended.")
            verify(error.visible)
            compare(field.text, " table ", "the field keeps what was sent")

            // Emptied, the field stays empty and cannot send.
            field.selectAll()
            keyClick(Qt.Key_Delete)
            compare(field.text, "")
            verify(!findChild(view, "executionSendAnswer").enabled)
        }

        function test_anAccessQuestionAsksForAccessOrGoesOnWithout() {
            var view = card(question("q1", ["ignored"], "local_filesystem"),
                            '{"methods": {"operationPointAccess.request": [{"hold": true}]}}')
            var access = findChild(view, "executionAccessButton")
            compare(access.text, "Grant Full Disk Access")
            compare(access.Accessible.name, "Grant Full Disk Access")
            verify(!findChild(view, "executionChoices").visible)
            verify(!findChild(view, "executionAnswerField").visible)
            mouseClick(access)
            tryVerify(function() { return !access.enabled }, 5000, "disabled while asking")
            compare(JSON.parse(Probe.lastParams("operationPointAccess.request")),
                    {"operationPoint": "local_filesystem"})
            Probe.release('{"error": "Full Disk Access was not granted."}')
            tryVerify(function() { return access.enabled })
            tryCompare(findChild(view, "executionInputError"), "text",
                       "Full Disk Access was not granted.")

            mouseClick(findChild(view, "continueWithoutAccess"))
            tryVerify(function() { return Probe.received("executions.answerInput") === 1 })
            compare(answered().answer, "")
        }

        function test_openTabComesWithTheChatsTaskTab() {
            var view = card(question("q1"))
            var open = findChild(view, "openTabButton")
            verify(!open.visible)
            Probe.push('{"type":"browser.updated","snapshot":{"connection":{"enabled":true,'
                       + '"profiles":[],"state":"ready"},"tasks":[{"createdAt":"1","id":"t1",'
                       + '"owner":"chat","ownerId":"c1","progress":"","status":"running",'
                       + '"tab":{"id":1,"title":"Tables","url":"https://x"},"title":"Book"}]}}')
            tryVerify(function() { return open.visible })
            compare(open.Accessible.name, "Open tab")
            compare(open.Accessible.description, "Show \u201cTables\u201d in Chrome")
        }

        function test_theSetupPanelInstallsTheExtensionAndShowsTheConnection() {
            Probe.restart('{"methods": {"browser.connect": [{"hold": true}]}}')
            var view = createTemporaryObject(setupView, top)
            tryVerify(function() { return Probe.received("browser.snapshot") === 1 },
                      5000, "refreshed when it came on screen")
            // The extension's row is the one permission row of the settings.
            var row = findChild(view, "browserExtensionRow")
            var install = findChild(row, "permissionRowAction")
            tryVerify(function() { return install.visible && view.enabled })
            compare(install.text, "Install Chrome extension")
            compare(install.Accessible.name, "Install Chrome extension")
            verify(!findChild(view, "browserSetupStatus").visible)
            mouseClick(install)
            tryVerify(function() { return !view.enabled }, 5000, "disabled while connecting")
            verify(findChild(row, "permissionRowBusy").visible)
            verify(!install.visible)
            // Pressed again over the bus while it connects: no second call.
            install.Accessible.pressAction()
            compare(Probe.received("browser.connect"), 1)
            Probe.release('{"result": {"connection": {"enabled": true, "profiles": [],'
                          + '"state": "ready"}, "tasks": []}}')
            tryVerify(function() { return findChild(row, "permissionRowGranted").visible })
            verify(!install.visible)
            compare(findChild(view, "browserSetupStatus").text, "Connected.")
        }

        function test_anOptionWithANoteGoesAsOneAnswerAndTheOwnWordsNeedText() {
            Probe.restart('{"runs": {"questions": [{"id": "q1", "chatId": "c1"}]}}')
            var view = createTemporaryObject(optionsView, top,
                                             {"request": question("q1", ["A", "B"])})
            var note = findChild(view, "noteField:A")
            verify(note !== null)
            compare(note.Accessible.name, "More context for A")
            var own = findChild(view, "ownAnswerSend")
            verify(own.visible, "the own answer is always open")
            verify(!own.enabled, "nothing typed: nothing to send")
            compare(findChild(view, "overlay-stop").Accessible.name, "Stop")
            verify(!findChild(view, "overlay-dismiss").visible, "a stop action hides the dismissal")

            view.inputState.setNote("A", false, "  ok  ")
            tryVerify(function() { return note.visible })
            note.forceActiveFocus()
            keyClick(Qt.Key_Return)
            tryVerify(function() { return Probe.received("executions.answerInput") === 1 })
            compare(answered().answer, "A\nNote: ok")
            tryVerify(function() { return !view.inputState.busy })
        }
    }
}
