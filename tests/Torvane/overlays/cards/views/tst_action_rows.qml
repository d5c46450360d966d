import QtQuick
import QtQuick.Layouts
import QtTest
import Torvane.Overlays

// The rows under a card as a person presses them: the suggestion row in its states, the result
// row with what it offers, the turn-on row, the dismiss row, and the cards' text button.
Item {
    id: root
    width: 900
    height: 900

    Component {
        id: environmentComponent
        OverlayEnvironment {}
    }
    Component {
        id: suggestionComponent
        SuggestionOverlayActions { width: 340 * zoom }
    }
    Component {
        id: resultComponent
        ResultOverlayActions { width: 340 * zoom }
    }
    Component {
        id: turnOnComponent
        TurnOnOverlayActions { width: 340 }
    }
    Component {
        id: buttonComponent
        SuggestionOverlayButtonStyle { text: "Share link" }
    }
    Component {
        id: filledComponent
        RowLayout {
            width: 300
            property alias button: inner
            SuggestionOverlayButtonStyle {
                id: inner
                text: "Share"
                fillsWidth: true
            }
        }
    }
    Component {
        id: spyComponent
        SignalSpy {}
    }

    TestCase {
        name: "ActionRows"
        when: windowShown

        function environment(label) {
            return createTemporaryObject(environmentComponent, root,
                                         label ? {dismissalLabel: label} : {})
        }

        function test_runningASuggestion_data() {
            return [{tag: "zoom 1", zoom: 1}, {tag: "zoom 1.5", zoom: 1.5}]
        }
        function test_runningASuggestion(data) {
            const env = environment("Dismiss suggestion")
            const dismissed = createTemporaryObject(spyComponent, root,
                                                    {target: env, signalName: "dismissed"})
            let runs = 0, opened = 0
            const row = createTemporaryObject(suggestionComponent, root, {
                environment: env, zoom: data.zoom, suggestionAction: "execute",
                acceptAction: function() { ++runs }, openChatAction: function() { ++opened }})
            fuzzyCompare(row.implicitHeight, 50.25 * data.zoom, 0.0001)
            const run = findChild(row, "overlayRunSuggestion")
            const chat = findChild(row, "overlayOpenChat")
            const dismiss = findChild(row, "overlay-dismiss")
            verify(run.visible && run.enabled)
            compare(run.Accessible.name, "Run suggestion")
            compare(chat.Accessible.name, "Open chat")
            compare(dismiss.text, "Dismiss suggestion")
            // Open chat at the leading edge, the group at the trailing one.
            verify(chat.mapToItem(row, 0, 0).x < 20 * data.zoom)
            verify(dismiss.mapToItem(row, dismiss.width, 0).x > row.width - 20 * data.zoom)
            mouseClick(run)
            mouseClick(chat)
            mouseClick(dismiss)
            compare(runs, 1)
            compare(opened, 1)
            compare(dismissed.count, 1)

            // While the run starts: a spinner, and the button cannot be pressed.
            row.suggestionAction = "executing"
            verify(!run.enabled)
            verify(findChild(row, "overlayRunSpinner").visible)
            fuzzyCompare(findChild(row, "overlayRunSpinner").width, 29.75 * data.zoom, 0.0001)
            mouseClick(run)
            compare(runs, 1)
            verify(chat.enabled)
        }

        function test_waitingForAccessOnlyDismisses() {
            const env = environment("Dismiss suggestion")
            const row = createTemporaryObject(suggestionComponent, root, {
                environment: env, suggestionAction: "grantAccess",
                acceptAction: function() {}, openChatAction: function() {}})
            verify(!findChild(row, "overlayRunSuggestion").visible)
            const dismiss = findChild(row, "overlay-dismiss")
            verify(dismiss.visible)
            verify(dismiss.mapToItem(row, dismiss.width, 0).x > row.width - 20)
            env.dismissalLabel = ""
            compare(row.implicitHeight, 0)
        }

        function test_aDisabledDismissalCannotBePressed() {
            const env = environment("Dismiss suggestion")
            env.dismissalDisabled = true
            const dismissed = createTemporaryObject(spyComponent, root,
                                                    {target: env, signalName: "dismissed"})
            const row = createTemporaryObject(suggestionComponent, root, {
                environment: env, suggestionAction: "execute", acceptAction: function() {}})
            const dismiss = findChild(row, "overlay-dismiss")
            verify(dismiss.visible)
            verify(!dismiss.enabled)
            mouseClick(dismiss)
            compare(dismissed.count, 0)
        }

        function test_theResultRow() {
            const bare = createTemporaryObject(resultComponent, root, {})
            compare(bare.implicitHeight, 12)
            let threads = 0, results = 0
            const thread = createTemporaryObject(resultComponent, root, {
                openThreadAction: function() { ++threads }})
            const button = findChild(thread, "overlayOpenThread")
            verify(button.visible)
            verify(button.mapToItem(thread, 0, 0).x < 20)
            verify(!findChild(thread, "overlayOpenResult").visible)
            compare(thread.implicitHeight, 50.25)
            mouseClick(button)
            compare(threads, 1)

            const env = environment("Close")
            const full = createTemporaryObject(resultComponent, root, {
                environment: env, openThreadAction: function() {},
                openResultAction: function() { ++results }})
            const open = findChild(full, "overlayOpenResult")
            compare(open.Accessible.name, "Open result")
            mouseClick(open)
            compare(results, 1)
            verify(findChild(full, "overlay-dismiss").visible)
        }

        function test_turningObservationBackOn() {
            let turnedOn = 0
            const row = createTemporaryObject(turnOnComponent, root, {
                turnOnAction: function() { ++turnedOn }})
            const button = findChild(row, "overlayTurnOn")
            compare(button.Accessible.name, "Turn on Torvane")
            compare(row.implicitHeight, 50.25)
            verify(button.mapToItem(row, button.width, 0).x > row.width - 20)
            mouseClick(button)
            compare(turnedOn, 1)
        }

        function test_aDisabledTextButtonIsFaintHoweverItIsHovered() {
            const button = createTemporaryObject(buttonComponent, root, {enabled: false})
            mouseMove(button, button.width / 2, button.height / 2)
            compare(button.opacity, 0.5)
            compare(button.look.backgroundOpacity, 0.08)
            verify(button.height >= 36)
            button.enabled = true
            mouseMove(button, button.width / 2 + 1, button.height / 2)
            tryCompare(button, "hovered", true)
            compare(button.look.backgroundOpacity, 0.18)
            tryCompare(button, "opacity", 1)
        }

        function test_aFillingTextButtonStretchesAcrossItsRow() {
            const row = createTemporaryObject(filledComponent, root)
            compare(row.button.width, 300)
        }
    }
}
