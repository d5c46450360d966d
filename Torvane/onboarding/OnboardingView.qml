import QtQuick
import QtQuick.Window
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

    // The step on screen; the flow says each change of any of its values, and a step is loaded
    // only when it is new.
    property string shownStep

    OnboardingFlow {
        id: onboarding
        session: root.session
        window: root.Window.window
    }
    Component.onCompleted: {
        root.showStep()
        onboarding.shown()
    }
    Connections {
        target: onboarding
        function onChanged() { root.showStep() }
    }

    // The steps after sign-in are loaded by address when the flow reaches one, not with this
    // view: a new user's sign-in screen would otherwise load every later step's screen too.
    function showStep() {
        if (onboarding.step === shownStep)
            return
        shownStep = onboarding.step
        const common = { session: root.session, flow: onboarding }
        switch (onboarding.step) {
        case "intro":
            stepView.source = ""
            stepView.sourceComponent = intro
            return
        case "legal": return show("LegalStep.qml", { flow: onboarding })
        case "firstDay": return show("FirstDayPage.qml", { flow: onboarding })
        case "privacy":
            return show("PrivacyStep.qml", Object.assign({ isDetour: onboarding.isDetour }, common))
        case "workspace": return show("WorkspaceStep.qml", common)
        case "accessibility":
        case "screenRecording":
            return show("PermissionStep.qml", Object.assign({ permission: onboarding.step }, common))
        case "chrome": return show("ChromeStep.qml", common)
        default:
            show("ReadyPage.qml", { isLeaving: onboarding.isLeaving, error: onboarding.readyError })
            // The check before finishing, each time the page comes on screen.
            onboarding.finishShown()
        }
    }
    function show(file, properties) {
        // Cleared first: the two permission steps share a file but are two pages, and the
        // bindings below see no item until the new one is there.
        stepView.source = ""
        stepView.setSource(Qt.resolvedUrl(file), properties)
    }
    // Whether the step on screen comes from `file`.
    function showing(file) {
        return stepView.item !== null && String(stepView.source).endsWith("/" + file)
    }

    Loader {
        id: stepView
        objectName: "onboardingStep"
        anchors.fill: parent
    }
    Connections {
        target: stepView.item
        ignoreUnknownSignals: true
        function onPrivacyRequested() { onboarding.showPrivacy() }
        function onStart() { onboarding.startWalkthrough() }
    }
    Binding {
        target: stepView.item
        when: root.showing("PrivacyStep.qml")
        property: "isDetour"
        value: onboarding.isDetour
    }
    Binding {
        target: stepView.item
        when: root.showing("ReadyPage.qml")
        property: "isLeaving"
        value: onboarding.isLeaving
    }
    Binding {
        target: stepView.item
        when: root.showing("ReadyPage.qml")
        property: "error"
        value: onboarding.readyError
    }
    SetupProgress {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: 8
        visible: onboarding.progressPosition >= 0
        current: Math.max(0, onboarding.progressPosition)
        count: onboarding.progressCount
    }
    // The legal document's sheet, loaded by its file when a document first shows and kept from
    // then on: the sign-in screen, which this view shows first, never shows it.
    Loader {
        objectName: "legalSheetHolder"
        anchors.fill: parent
        z: 100
        readonly property bool needed: onboarding.presentedDocument !== ""
        onNeededChanged: make()
        Component.onCompleted: make()
        function make() {
            if (needed && !item)
                setSource(Qt.resolvedUrl("LegalDocumentSheet.qml"),
                          { flow: onboarding, loadsPage: root.loadsLegalPages })
        }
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
}
