import QtQuick
import QtQuick.Window
import Torvane.Kit
import Torvane.Onboarding
import Torvane.Onboarding.Demos

// The setup step that adds the browser extension to Chrome, on the setup page, with "Skip for
// now" under the status until the extension is installed.
Item {
    id: root

    property QtObject session
    property QtObject flow
    property SetupSpacing spacing: SetupSpacing {}
    readonly property ChromeStepModel model: stepModel

    signal privacyRequested()

    objectName: "chromeStep"

    ChromeStepModel {
        id: stepModel
        session: root.session
        flow: root.flow
        window: root.Window.window
    }

    SetupPage {
        anchors.fill: parent
        session: root.session
        spacing: root.spacing
        title: "Torvane helps you on the web"
        detail: "The Chrome extension lets Torvane use Chrome for you, in its own tabs, on sites you\u2019re already signed in to."
        caption: "Torvane orders its business cards."
        demo: Component {
            ChromeDemo {}
        }
        offersPrivacy: true
        onPrivacyRequested: root.privacyRequested()
        status: Component {
            Column {
                spacing: 12
                SetupStatus {
                    feedbackFileID: "Onboarding/ChromeStep.qml"
                    feedbackLine: 39
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: look !== ""
                    text: stepModel.statusText
                    look: stepModel.statusKind === "error" ? "error"
                        : stepModel.statusKind === "installed" ? "success"
                        : stepModel.statusKind === "waiting" ? "progress" : ""
                }
                LinkButton {
                    objectName: "skipLink"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: stepModel.showsSkip
                    text: "Skip for now"
                    color: hovered ? Theme.foreground : Theme.secondary
                    onClicked: stepModel.skip()
                }
            }
        }
        buttons: Component {
            SetupButton {
                objectName: "stepButton"
                text: stepModel.buttonTitle
                onClicked: stepModel.press()
            }
        }
    }
}
