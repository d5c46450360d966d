import QtQuick
import QtQuick.Window
import Torvane.Messages
import Torvane.Onboarding

// The first-run setup of the main window: the step the flow is on, in the whole window; the
// progress bar over the four setup steps; and the legal document's sheet. Steps replace each
// other at once.
Item {
    id: root

    property QtObject session
    // The sign-in step's header (the shell's product mark).
    property Component introHeader: null
    // Whether the legal sheet loads its page (tests that look at the sheet alone leave it out).
    property bool loadsLegalPages: true
    readonly property OnboardingFlow flow: onboarding

    objectName: "onboardingView"

    OnboardingFlow {
        id: onboarding
        session: root.session
        window: root.Window.window
    }
    Component.onCompleted: onboarding.shown()

    Loader {
        id: stepView
        objectName: "onboardingStep"
        anchors.fill: parent
        sourceComponent: {
            switch (onboarding.step) {
            case "intro": return intro
            case "legal": return legal
            case "firstDay": return firstDay
            case "privacy": return privacy
            case "workspace": return workspace
            case "accessibility": return accessibility
            case "screenRecording": return screenRecording
            case "chrome": return chrome
            default: return finish
            }
        }
    }
    SetupProgress {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: 8
        visible: onboarding.progressPosition >= 0
        current: Math.max(0, onboarding.progressPosition)
        count: onboarding.progressCount
    }
    LegalDocumentSheet {
        flow: onboarding
        loadsPage: root.loadsLegalPages
    }

    Component {
        id: intro
        SignInView {
            session: root.session
            header: root.introHeader
            hasContinue: true
            onContinued: onboarding.continueFrom("intro")
        }
    }
    Component {
        id: legal
        LegalStep { flow: onboarding }
    }
    Component {
        id: firstDay
        FirstDayPage { flow: onboarding }
    }
    Component {
        id: privacy
        PrivacyStep { session: root.session; flow: onboarding; isDetour: onboarding.isDetour }
    }
    Component {
        id: workspace
        WorkspaceStep {
            session: root.session
            flow: onboarding
            onPrivacyRequested: onboarding.showPrivacy()
        }
    }
    Component {
        id: accessibility
        PermissionStep {
            session: root.session
            flow: onboarding
            permission: "accessibility"
            onPrivacyRequested: onboarding.showPrivacy()
        }
    }
    Component {
        id: screenRecording
        PermissionStep {
            session: root.session
            flow: onboarding
            permission: "screenRecording"
            onPrivacyRequested: onboarding.showPrivacy()
        }
    }
    Component {
        id: chrome
        ChromeStep {
            session: root.session
            flow: onboarding
            onPrivacyRequested: onboarding.showPrivacy()
        }
    }
    Component {
        id: finish
        ReadyPage {
            isLeaving: onboarding.isLeaving
            error: onboarding.readyError
            onStart: onboarding.startWalkthrough()
            // The check before finishing, each time the page comes on screen.
            Component.onCompleted: onboarding.finishShown()
        }
    }
}
