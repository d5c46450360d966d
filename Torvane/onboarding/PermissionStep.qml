import QtQuick
import QtQuick.Window
import Torvane.Messages
import Torvane.Onboarding

// The setup step of one capture permission, Accessibility or Screen Recording, on the setup
// page. Its model decides the texts, the status and what the button does.
Item {
    id: root

    property QtObject session
    // What the step's continue moves on: an object with continueFrom(step).
    property QtObject flow
    // "accessibility" or "screenRecording".
    property string permission: "accessibility"
    property SetupSpacing spacing: SetupSpacing {}
    readonly property PermissionStepModel model: model

    signal privacyRequested()

    objectName: permission + "Step"

    PermissionStepModel {
        id: model
        session: root.session
        flow: root.flow
        permission: root.permission
        window: root.Window.window
    }
    Component.onCompleted: model.shown()

    SetupPage {
        anchors.fill: parent
        session: root.session
        spacing: root.spacing
        title: model.title
        detail: model.detail
        caption: model.caption
        offersPrivacy: true
        onPrivacyRequested: root.privacyRequested()
        status: Component {
            SetupStatus {
                text: model.statusText
                detail: model.statusDetail
                look: {
                    switch (model.statusKind) {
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
                text: model.buttonTitle
                enabled: model.buttonEnabled
                onClicked: model.press()
            }
        }
    }
}
