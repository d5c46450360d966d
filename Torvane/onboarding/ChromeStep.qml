import QtQuick
import QtQuick.Window
import Torvane.Messages
import Torvane.Onboarding

// The setup step that adds the browser extension to Chrome, on the setup page, with "Skip for
// now" under the status until the extension is installed.
Item {
    id: root

    property QtObject session
    property QtObject flow
    property SetupSpacing spacing: SetupSpacing {}
    readonly property ChromeStepModel model: model

    signal privacyRequested()

    objectName: "chromeStep"

    ChromeStepModel {
        id: model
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
        offersPrivacy: true
        onPrivacyRequested: root.privacyRequested()
        status: Component {
            Column {
                spacing: 12
                SetupStatus {
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: look !== ""
                    text: model.statusText
                    look: model.statusKind === "error" ? "error"
                        : model.statusKind === "installed" ? "success"
                        : model.statusKind === "waiting" ? "progress" : ""
                }
                LinkButton {
                    objectName: "skipLink"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: model.showsSkip
                    text: "Skip for now"
                    color: hovered ? Theme.foreground : Theme.secondary
                    onClicked: model.skip()
                }
            }
        }
        buttons: Component {
            SetupButton {
                objectName: "stepButton"
                text: model.buttonTitle
                onClicked: model.press()
            }
        }
    }
}
