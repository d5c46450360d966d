import QtQuick
import QtTest
import Torvane.Kit
import Torvane.Home.Folders
import FolderViewsTest

// The folder first run's card as a person meets it, over a stand-in Home on the folder model
// linked to the stand-in host: the backdrop keeps clicks from the Home, the choice cards, the
// confirmation's buttons, a run followed to its summary and undone, the close button, and the
// later stages' files loaded when first reached.
Item {
    id: screen
    width: 1000
    height: 760

    property int homeClicks: 0

    Rectangle {
        anchors.fill: parent
        color: Theme.background
        MouseArea {
            anchors.fill: parent
            onClicked: screen.homeClicks += 1
        }
    }
    HomeFolderFirstRunLayer {
        id: firstRunLayer
        anchors.fill: parent
        organization: Probe.folders
    }

    TestCase {
        name: "FolderFirstRun"
        when: windowShown

        function find(name) {
            return findChild(firstRunLayer, name)
        }
        // The card is up and its entrance has played.
        function waitShown() {
            tryVerify(() => find("folderFirstRunCard") !== null)
            tryCompare(firstRunLayer, "opacity", 1)
            tryCompare(find("folderFirstRunCard"), "scale", 1)
        }
        function init() {
            Probe.restart("none")
            StatusProbe.restarted()
            screen.homeClicks = 0
        }
        function cleanup() {
            StatusProbe.clearModal()
            tryCompare(firstRunLayer, "visible", false)
        }

        // Sorted first, so that no stage has been reached before. The later stages' files load
        // when the card first reaches them, not with the choice.
        function test_aLaterStageLoadsItsFileWhenReached() {
            StatusProbe.showFirstRun()
            waitShown()
            verify(find("firstRunAutoCard") !== null)
            verify(!Probe.loaded("FirstRunConfirm.qml"), "the confirmation is not loaded yet")
            verify(!Probe.loaded("FirstRunProgress.qml"), "the progress is not loaded yet")
            StatusProbe.clearModal()
            tryCompare(firstRunLayer, "visible", false)
            StatusProbe.confirmSort("resortAll")
            waitShown()
            verify(Probe.loaded("FirstRunConfirm.qml"))
            verify(!Probe.loaded("FirstRunProgress.qml"))
            compare(find("firstRunStart").text, "Re-sort all chats")
            compare(find("folderFirstRunCard").width, 560, "the card takes the stage's width")
        }

        function test_backdropTakesEveryClickAndTheChoiceStarts() {
            StatusProbe.showFirstRun()
            tryVerify(() => find("folderFirstRunModal") !== null)
            tryCompare(firstRunLayer, "opacity", 1)
            const card = find("folderFirstRunCard")
            tryCompare(card, "scale", 1)
            mouseClick(screen, 10, 10)
            mouseClick(screen, screen.width - 10, screen.height - 10)
            compare(screen.homeClicks, 0, "nothing reaches the Home")
            compare(StatusProbe.modal(), "choosing")

            const auto = find("firstRunAutoCard")
            compare(auto.Accessible.name, "Automatically organize")
            compare(auto.Accessible.description,
                    "Torvane proposes folders, then adds past and future chats to these folders.")
            // A click on the demo area starts the first sort like its capsule.
            mouseClick(auto, auto.width / 2, 60)
            compare(StatusProbe.modal(), "sorting")
            tryVerify(() => find("firstRunPrimary") !== null)
            tryCompare(firstRunLayer.keys, "phase", "done", 15000)
            compare(find("firstRunProgressTitle").text, "Your chats are in folders")
            verify(find("firstRunChips").visible)
            // Undo of a first run goes back to the choice.
            const undo = find("firstRunSecondary")
            compare(undo.text, "Undo")
            mouseClick(undo)
            compare(StatusProbe.modal(), "choosing")
            tryVerify(() => find("firstRunAutoCard") !== null)
        }

        function test_confirmationButtonsAndClose() {
            StatusProbe.confirmSort("unfiled")
            waitShown()
            compare(find("firstRunConfirmTitle").text, "Can't sort chats in Other yet")
            verify(find("firstRunOk").visible)
            verify(!find("firstRunStart").visible)
            mouseClick(find("firstRunOk"))
            compare(StatusProbe.modal(), "")
            verify(!StatusProbe.hasSort(), "OK starts nothing")

            tryCompare(firstRunLayer, "visible", false)
            StatusProbe.confirmSort("resortAll")
            waitShown()
            compare(find("firstRunStart").text, "Re-sort all chats")
            compare(find("firstRunStart").height, 34)
            const close = find("folderFirstRunClose")
            compare(close.width, 26)
            compare(close.Accessible.name, "Not now")
            mouseClick(close)
            compare(StatusProbe.modal(), "")
            verify(!StatusProbe.hasSort(), "closing starts nothing")

            // Shown again, the entrance plays again from 94 %.
            tryCompare(firstRunLayer, "visible", false)
            StatusProbe.showFirstRun()
            tryVerify(() => find("folderFirstRunCard") !== null)
            const card = find("folderFirstRunCard")
            verify(card.scale < 1)
            tryCompare(card, "scale", 1)
        }

        function test_theBarIsAProgressIndicator() {
            StatusProbe.showSort("resortAll", "running", 0.7)
            StatusProbe.showFirstRun()
            waitShown()
            const bar = find("firstRunBar")
            compare(bar.Accessible.role, Accessible.ProgressBar)
            compare(bar.value, 0.7)
            compare(find("firstRunPercent").text, "70%")
            compare(find("firstRunPrimary").text, "Close this window and keep sorting in the background")
            mouseClick(find("firstRunPrimary"))
            compare(StatusProbe.modal(), "")
            verify(StatusProbe.hasSort(), "the run goes on")
        }
    }
}
