import QtQuick
import QtQuick.Window
import Torvane.Messages
import Torvane.Onboarding
import Torvane.Onboarding.Demos

// The setup step of one capture permission, Accessibility or Screen Recording, on the setup
// page; the Accessibility step shows the new-hire form scene above its caption. Its model
// decides the texts, the status and what the button does.
Item {
    id: root

    property QtObject session
    // What the step's continue moves on: an object with continueFrom(step).
    property QtObject flow
    // "accessibility" or "screenRecording".
    property string permission: "accessibility"
    property SetupSpacing spacing: SetupSpacing {}
    readonly property PermissionStepModel model: stepModel

    signal privacyRequested()

    objectName: permission + "Step"

    PermissionStepModel {
        id: stepModel
        session: root.session
        flow: root.flow
        permission: root.permission
        window: root.Window.window
    }
    Component.onCompleted: stepModel.shown()

    Component {
        id: formDemo
        FormDemo {}
    }
    Component {
        id: contextDemo
        ContextDemo {}
    }

    SetupPage {
        anchors.fill: parent
        session: root.session
        spacing: root.spacing
        title: stepModel.title
        detail: stepModel.detail
        caption: stepModel.caption
        demo: root.permission === "accessibility" ? formDemo
              : root.permission === "screenRecording" ? contextDemo : null
        offersPrivacy: true
        onPrivacyRequested: root.privacyRequested()
        status: Component {
            SetupStatus {
                feedbackFileID: "Onboarding/PermissionStep.qml"
                feedbackLine: 42
                text: stepModel.statusText
                detail: stepModel.statusDetail
                emphasis: stepModel.statusKind === "ready" ? "Ask for access" : ""
                look: {
                    switch (stepModel.statusKind) {
                    case "error": return "error"
                    case "failed": return "failed"
                    case "on":
                    case "confirmed": return "success"
                    case "ready": return "ready"
                    case "waiting": return "progress"
                    default: return ""
                    }
                }
            }
        }
        buttons: Component {
            SetupButton {
                objectName: "stepButton"
                text: stepModel.buttonTitle
                enabled: stepModel.buttonEnabled
                onClicked: stepModel.press()
            }
        }
    }
}
