import QtQuick
import QtTest
import Torvane.Overlays
import OverlaysTest

// The action bar and the three input rows of the cards as a person meets them: the bar's widths
// at rest and hovered, typing (Shift-Return for a line break, Return to send), a run that starts
// and one the host refuses, and the answer boxes of a run's question.
Item {
    id: root
    width: 420
    height: 320

    // The card around the rows: its environment, and its error line as the card shows it.
    QtObject {
        id: card
        property string inputError
        property real zoom: 1
        function clearInputError() { inputError = "" }
    }
    OverlayEnvironment {
        id: cardEnvironment
        chatID: "s1"
        presentedIn: "cursor"
        dismissalLabel: "Dismiss"
        onInputErrorReported: (message) => card.inputError = message
    }
    Component {
        id: replyRow
        ReplyOverlayInput {
            width: 340
            home: Probe.home
            itemId: "c1"
            hasOpenResult: true
            environment: cardEnvironment
            zoom: card.zoom
        }
    }
    Component {
        id: suggestionRow
        SuggestionOverlayInput {
            width: 340
            home: Probe.home
            environment: cardEnvironment
            zoom: card.zoom
        }
    }
    Component {
        id: questionRow
        ExecutionOverlayInput {
            width: 340
            executions: Probe.executions
            chatId: "c1"
            environment: cardEnvironment
            zoom: card.zoom
        }
    }

    TestCase {
        name: "OverlayFields"
        when: windowShown

        function init() {
            card.clearInputError()
            card.zoom = 1
        }

        function type(text) {
            for (let i = 0; i < text.length; ++i)
                keyClick(text[i])
        }

        function test_theBarWidensUnderThePointerAndStaysWithText() {
            Probe.restart([])
            const row = createTemporaryObject(replyRow, root)
            const capsule = findChild(row, "overlayActionBar")
            // Dismiss and open result at rest.
            tryCompare(capsule, "width", 66)
            compare(capsule.height, 36)
            verify(findChild(row, "overlay-dismiss").visible)
            verify(!findChild(row, "overlay-proceed").visible)
            mouseMove(capsule, capsule.width - 10, capsule.height / 2)
            tryCompare(capsule, "width", 328)
            const editor = findChild(row, "overlay-text-input")
            compare(editor.Accessible.name, "Reply or give feedback\u2026")
            mouseMove(root, 5, root.height - 5)
            tryCompare(capsule, "width", 66)
            // Twice the zoom, twice the lengths.
            card.zoom = 2
            tryCompare(capsule, "width", 132)
            compare(capsule.height, 72)
        }

        // A row already shown follows a later change of the overlay text scale: its field's text.
        function test_theFieldFollowsTheOverlayTextScale() {
            Probe.restart([])
            const before = OverlayTypography.scale
            try {
                OverlayTypography.scale = 1
                const row = createTemporaryObject(replyRow, root)
                const editor = findChild(row, "overlay-text-input")
                const first = editor.font.pixelSize
                compare(first, OverlayTypography.font("body", -1, 1, OverlayTypography.revision)
                        .pixelSize)
                OverlayTypography.scale = 1.5
                const raised = OverlayTypography.font("body", -1, 1, OverlayTypography.revision)
                        .pixelSize
                verify(raised > first, "the scale changes the size: " + raised)
                compare(editor.font.pixelSize, raised)
                OverlayTypography.scale = 1
                compare(editor.font.pixelSize, first)
            } finally {
                OverlayTypography.scale = before
            }
        }

        function test_aSuggestionRunsWithTheTypedInstructions() {
            Probe.restart(["s1"])
            const row = createTemporaryObject(suggestionRow, root,
                                              { suggestion: Probe.suggestion("s1") })
            const editor = findChild(row, "overlay-text-input")
            const proceed = findChild(row, "overlay-proceed")
            compare(editor.Accessible.name, "Anything to change before I start?")
            compare(proceed.text, "Run suggestion")
            verify(proceed.enabled)
            const submitted = createTemporaryObject(spyComponent, root,
                                                    { target: row, signalName: "submitted" })
            const capsule = findChild(row, "overlayActionBar")
            mouseMove(capsule, capsule.width - 10, capsule.height / 2)
            tryCompare(capsule, "width", 328)
            mouseClick(editor)
            tryVerify(() => editor.activeFocus)
            type("Go")
            keyClick(Qt.Key_Return, Qt.ShiftModifier)
            type("now")
            // A line break with Shift, and the draft kept in the Home model as typed.
            compare(Probe.draft("s1"), "Go\nnow")
            keyClick(Qt.Key_Return)
            verify(Probe.waitFor("executions.execute", 1))
            tryCompare(submitted, "count", 1)
            verify(Probe.lastParams("executions.execute").indexOf("Go\\nnow") >= 0)
            compare(Probe.draft("s1"), "")
            compare(card.inputError, "")
        }

        function test_aRunTheHostRefusesShowsWhyAndKeepsTheText() {
            Probe.restart(["s1"], true)
            const row = createTemporaryObject(suggestionRow, root,
                                              { suggestion: Probe.suggestion("s1") })
            const editor = findChild(row, "overlay-text-input")
            const capsule = findChild(row, "overlayActionBar")
            mouseMove(capsule, capsule.width - 10, capsule.height / 2)
            tryCompare(capsule, "width", 328)
            mouseClick(editor)
            tryVerify(() => editor.activeFocus)
            type("Later")
            keyClick(Qt.Key_Return)
            verify(Probe.waitFor("executions.execute", 1))
            tryVerify(() => card.inputError !== "")
            compare(card.inputError, "Execution could not be started.")
            compare(Probe.draft("s1"), "Later")
            compare(editor.text, "Later")
            tryVerify(() => editor.enabled)
        }

        function test_theAnswerBoxesOfAQuestion() {
            Probe.restart([])
            const row = createTemporaryObject(questionRow, root, {
                request: { id: "q1", question: "Which day?", askedAt: "2026-03-01T10:00:00Z",
                           options: ["Tuesday"] }
            })
            const editor = findChild(row, "overlay-text-input")
            const proceed = findChild(row, "overlay-proceed")
            const capsule = findChild(row, "overlayActionBar")
            // A proposed value: the field open from the start, prefilled, Continue enabled.
            compare(capsule.width, 328)
            compare(editor.text, "Tuesday")
            compare(proceed.text, "Continue")
            verify(proceed.enabled)
            editor.text = "  "
            verify(!proceed.enabled)
            // No browser task: no "Open tab".
            verify(!findChild(row, "overlay-open-result").visible)

            // A question that needs access: reply instead, collapsed until asked.
            const access = createTemporaryObject(questionRow, root, {
                request: { id: "q2", question: "May I?", askedAt: "2026-03-01T10:00:00Z",
                           access: "browser_use" }
            })
            const accessEditor = findChild(access, "overlay-text-input")
            compare(accessEditor.Accessible.name, "Or reply instead")
            compare(findChild(access, "overlay-proceed").text, "Continue without access")
            verify(findChild(access, "executionAccessButton").visible)
            tryCompare(findChild(access, "overlayActionBar"), "width", 66)

            // Two or more answers: the choices, whose answer goes the same way as a typed one.
            const choices = createTemporaryObject(questionRow, root, {
                request: { id: "q3", question: "Which table?", askedAt: "2026-03-01T10:00:00Z",
                           options: ["Window", "Terrace"] }
            })
            const submitted = createTemporaryObject(spyComponent, root,
                                                    { target: choices, signalName: "submitted" })
            verify(findChild(choices, "executionOptionsInput"))
            verify(!findChild(choices, "overlay-text-input"))
            const before = Probe.received("executions.answerInput")
            const options = findChild(choices, "executionOptionsInput")
            const face = findChild(options, "optionFace:Window")
            verify(face)
            mouseClick(face)
            verify(Probe.waitFor("executions.answerInput", before + 1))
            tryCompare(submitted, "count", 1)
            verify(Probe.lastParams("executions.answerInput").indexOf("Window") >= 0)
        }

        function test_aSuggestionWaitingForItsAccessOffersOnlyItsThread() {
            Probe.restart(["s1"])
            Probe.needsAccess()
            const row = createTemporaryObject(suggestionRow, root,
                                              { suggestion: Probe.suggestion("s1") })
            verify(!findChild(row, "overlay-text-input"))
            const result = findChild(row, "resultOverlayActions")
            verify(result.visible)
            verify(findChild(result, "overlayOpenThread").visible)
        }
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }
}
