import QtQuick
import Torvane.Messages
import Torvane.Onboarding
import Torvane.Onboarding.Demos

// The setup step that connects Google Workspace, on the setup page, above its caption the
// calendar scene; everything else it shows comes from the session's workspace stepModel.
Item {
    id: root

    property QtObject session
    property QtObject flow
    property SetupSpacing spacing: SetupSpacing {}
    readonly property WorkspaceStepModel model: stepModel

    signal privacyRequested()

    objectName: "workspaceStep"

    WorkspaceStepModel {
        id: stepModel
        session: root.session
        flow: root.flow
    }
    Component.onCompleted: stepModel.shown()

    SetupPage {
        anchors.fill: parent
        session: root.session
        spacing: root.spacing
        title: "Connect Google Workspace"
        detail: "Torvane reads Gmail, Drive, and Calendar so its suggestions fit your work. When Google asks, make sure you check them all."
        caption: "Torvane schedules its first day."
        demo: Component {
            WorkspaceDemo {}
        }
        offersPrivacy: true
        onPrivacyRequested: root.privacyRequested()
        status: Component {
            SetupStatus {
                feedbackFileID: "Onboarding/WorkspaceStep.qml"
                feedbackLine: 36
                text: stepModel.statusText
                look: stepModel.statusKind === "error" ? "error"
                    : stepModel.statusKind === "connected" ? "success" : ""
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
