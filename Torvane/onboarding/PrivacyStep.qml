import QtQuick
import QtQuick.Window
import Torvane.Kit
import Torvane.Onboarding
import Torvane.Onboarding.Demos

// The setup page "Your data stays yours", with the recovery code's offer when the account has
// one to make: the save panel in the Downloads folder, then "Recovery code saved" with the way
// to the file in the file manager.
Item {
    id: root

    property QtObject session
    property QtObject flow
    // Shown from another step's privacy link: nothing is offered and the button reads "Back".
    property bool isDetour: false
    // Whether the save panel asks for the file (tests that answer the model themselves leave it
    // out).
    property bool usesSavePanel: true
    property SetupSpacing spacing: SetupSpacing {}
    readonly property PrivacyStepModel model: stepModel

    objectName: "privacyStep"

    PrivacyStepModel {
        id: stepModel
        session: root.session
        flow: root.flow
        isDetour: root.isDetour
        onSaveRequested: function(folder, fileName, message) {
            if (!root.usesSavePanel)
                return
            // Made with the first save: a page that offers nothing never makes one.
            savePanel.active = true
            const dialog = savePanel.item
            dialog.title = message
            dialog.currentFolder = folder
            dialog.selectedFile = folder + "/" + encodeURIComponent(fileName)
            dialog.open()
        }
        onSaveFailed: function(text) {
            failure.message = text
            failure.visible = true
        }
    }
    Component.onCompleted: stepModel.shown()

    SetupPage {
        anchors.fill: parent
        session: root.session
        spacing: root.spacing
        title: "Your data stays yours"
        showsLock: true
        detail: stepModel.detail
        detailDefinitions: stepModel.detailDefinitions
        caption: "Some things, Torvane can\u2019t see at all."
        demo: Component {
            OffLimitsDemo {}
        }
        offersPrivacy: false
        status: Component {
            Row {
                spacing: 8
                SetupStatus {
                    feedbackFileID: "Onboarding/PrivacyStep.qml"
                    feedbackLine: 60
                    anchors.verticalCenter: parent.verticalCenter
                    text: stepModel.statusText
                    look: stepModel.statusKind === "error" ? "error"
                        : stepModel.statusKind === "saved" ? "success" : ""
                }
                LinkButton {
                    objectName: "showSavedFile"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: stepModel.statusKind === "saved"
                    text: "Show in the file manager"
                    pixelSize: Theme.callout
                    onClicked: stepModel.showSavedFile()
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
        // "Skip for now" while the code is offered.
        cornerLink: Component {
            Item {
                SetupCornerLink {
                    objectName: "skipRecoveryCode"
                    visible: stepModel.asksForRecoveryCode
                    setupSpacing: root.spacing
                    text: "Skip for now"
                    onClicked: stepModel.skip()
                }
            }
        }
    }
    Loader {
        id: savePanel
        // By address, not by type: the dialogs module loads with the first save.
        source: active ? Qt.resolvedUrl("RecoverySavePanel.qml") : ""
        active: false
        onLoaded: item.parentWindow = root.Window.window
    }
    Connections {
        target: savePanel.item
        function onAccepted() {
            stepModel.answerSave(savePanel.item.selectedFile, savePanel.item.currentFolder)
        }
        function onRejected() { stepModel.answerSave("") }
    }
    AppAlert {
        id: failure
        objectName: "recoverySaveFailure"
        visible: false
        title: "The recovery code couldn\u2019t be saved."
        SetupButton {
            text: "OK"
            onClicked: failure.visible = false
        }
    }
}
