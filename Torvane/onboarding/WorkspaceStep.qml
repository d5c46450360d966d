import QtQuick
import Torvane.Messages
import Torvane.Onboarding

// The setup step that connects Google Workspace, on the setup page; everything it shows comes
// from the session's workspace model.
Item {
    id: root

    property QtObject session
    property QtObject flow
    property SetupSpacing spacing: SetupSpacing {}
    readonly property WorkspaceStepModel model: model

    signal privacyRequested()

    objectName: "workspaceStep"

    WorkspaceStepModel {
        id: model
        session: root.session
        flow: root.flow
    }
    Component.onCompleted: model.shown()

    SetupPage {
        anchors.fill: parent
        session: root.session
        spacing: root.spacing
        title: "Connect Google Workspace"
        detail: "Torvane reads Gmail, Drive, and Calendar so its suggestions fit your work. When Google asks, make sure you check them all."
        caption: "Torvane schedules its first day."
        offersPrivacy: true
        onPrivacyRequested: root.privacyRequested()
        status: Component {
            SetupStatus {
                text: model.statusText
                look: model.statusKind === "error" ? "error"
                    : model.statusKind === "connected" ? "success" : ""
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
