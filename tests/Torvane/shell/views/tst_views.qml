import QtQuick
import QtTest
import Torvane.Shell
import ShellTest

Item {
    id: top
    width: 920
    height: 596

    Component {
        id: shellView
        AppShellView {
            anchors.fill: parent
            shell: App.shell
        }
    }
    Component {
        id: introView
        IntroAnimation {
            width: 600
            height: 200
        }
    }

    Component {
        id: sceneView
        DragToApplicationsAnimation {}
    }

    TestCase {
        name: "ShellViews"
        when: windowShown

        // Keys and focus go to the active window, as they do for the user; the app brings its
        // own main window forward on some phases, so the test's window is made active again.
        function activate() {
            top.Window.window.requestActivate()
            tryVerify(function() { return top.Window.active })
        }

        function phase(name) {
            Probe.setPhase(name)
            // Lets the screen it replaced go (a deferred deletion) before keys are sent.
            wait(0)
            activate()
        }

        function type(text) {
            for (var i = 0; i < text.length; ++i)
                keyClick(text[i])
        }

        function init() {
            Probe.reset()
            activate()
        }

        function makeShell() {
            var view = createTemporaryObject(shellView, top)
            verify(view)
            return view
        }

        function test_signInScreenFollowsThePhaseAndReturnPressesTheButton() {
            var view = makeShell()
            var button = findChild(view, "signInButton")
            verify(button)
            compare(button.text, "Sign in with Google")
            verify(button.enabled)
            verify(!findChild(view, "signInBusy").visible)
            verify(!findChild(view, "signInError").visible)

            phase("starting")
            compare(App.shell.screenName, "intro", "after setup the intro shows while starting")
            verify(findChild(view, "introScreen"), "its animation is made with the screen")
            phase("signedOut")
            button = findChild(view, "signInButton")
            var before = Probe.actions().length
            keyClick(Qt.Key_Return)
            compare(Probe.actions().length, before + 1)
            compare(Probe.actions()[before], "AppShellView.sign_in_or_continue onboarding")
        }

        function test_aStartupErrorShowsAsTheSignInErrorInPlainText() {
            var view = makeShell()
            Probe.setStartupError("<b>The runtime</b> stopped.")
            var group = findChild(view, "signInError")
            verify(group.visible)
            var disclosure = findChild(view, "errorDisclosure")
            compare(disclosure.Accessible.name, "Unable to sign in. Please try again.")
            // The pointer meets what is on screen: the column is laid out at the next frame.
            waitForRendering(view)
            var before = Probe.actions().length
            mouseClick(disclosure)
            compare(Probe.actions().length, before, "the disclosure is not the sign-in button")
            verify(disclosure.checked)
            var detail = findChild(view, "errorDetail")
            compare(detail.text, "<b>The runtime</b> stopped.")
            compare(detail.textFormat, TextEdit.PlainText)
            verify(detail.readOnly)
        }

        function test_theInviteGateAndTheSignInScreenAreTheOnboardingViews() {
            var view = makeShell()
            phase("needsInvite")
            verify(findChild(view, "inviteGate"), "the gate, whether setup was completed or not")
            verify(findChild(view, "inviteCodeField"))
            compare(findChild(view, "useDifferentAccount").text, "Use a different account")
            phase("signedOut")
            verify(findChild(view, "signInView"))
            verify(!findChild(view, "onboardingView"), "setup is complete: the sign-in alone")
        }

        function test_theFailureScreenShowsTheFallbackAndTryAgain() {
            var view = makeShell()
            phase("failed")
            var detail = findChild(view, "failureDetail")
            compare(detail.text, "The native app could not reach its local runtime.")
            Probe.setStartupError("The host exited (3).")
            compare(detail.text, "The host exited (3).")
            compare(findChild(view, "tryAgain").text, "Try Again")
        }

        function test_typingAPairingCodeKeepsItsDigitsAndUnlockWaitsForEight() {
            var view = makeShell()
            phase("needsPairing")
            var field = findChild(view, "codeField")
            var unlock = findChild(view, "unlockButton")
            tryVerify(function() { return field.activeFocus }, 5000, "the field takes the focus")
            compare(field.placeholderText, "0000 0000")
            type("12ab")
            compare(field.text, "12")
            verify(!unlock.enabled)
            type("34 56789")
            compare(field.text, "12345678")
            verify(unlock.enabled)

            Probe.setPairingBusy(true)
            verify(!unlock.enabled)
            verify(!findChild(view, "signOutButton").enabled)
            verify(!findChild(view, "modeSwitch").enabled)
            Probe.setPairingBusy(false)

            mouseClick(findChild(view, "modeSwitch"))
            compare(findChild(view, "detail").text,
                    "Enter the recovery code you downloaded during setup or made in Settings.")
            compare(field.text, "")
            verify(field.activeFocus, "the switch puts the focus back into the field")
            type("ABCD-1")
            compare(field.text, "ABCD-1", "kept exactly as typed")
            verify(!unlock.enabled)
            mouseClick(findChild(view, "modeSwitch"))
            compare(field.text, "12345678")

            Probe.setPairingError("That code has expired.")
            compare(findChild(view, "pairingError").text, "That code has expired.")
            verify(findChild(view, "pairingError").visible)
        }

        function test_theInstallSceneKeepsItsSizeAndStandsStillWithReducedMotion() {
            var moving = createTemporaryObject(sceneView, top, {width: 900, height: 600})
            compare(moving.Accessible.name, "Torvane moving into Applications")
            var copy = findChild(moving, "movingCopy")
            compare(copy.opacity, 0.45)
            moving.reduceMotion = true
            verify(!moving.still, "a scene already built keeps moving")
            grabImage(moving).save("/tmp/install-scene.png")
            var still = createTemporaryObject(sceneView, top, {reduceMotion: true})
            compare(still.width, 440)
            compare(still.height, 200)
            var stillCopy = findChild(still, "movingCopy")
            compare(stillCopy.opacity, 0, "no second icon")
            var at = Qt.point(stillCopy.x, stillCopy.y)
            waitForRendering(still)
            compare(Qt.point(stillCopy.x, stillCopy.y), at, "nothing moves")
        }

        function test_reducedMotionShowsTheMarkAndTheWordStartsWhole() {
            var intro = createTemporaryObject(introView, top)
            compare(intro.Accessible.name, "Torvane")
            intro.reduceMotion = true
            var frame = intro.sequence.frameIndex
            tryVerify(function() { return intro.visible })
            compare(intro.sequence.frameIndex, frame, "nothing moves")
            compare(intro.size, 25, "600 points wide: 600 × 0.035 + 4")
        }
    }
}
