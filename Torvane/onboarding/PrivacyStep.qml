import QtQuick
import QtQuick.Dialogs
import QtQuick.Window
import Torvane.Messages
import Torvane.Onboarding

// The setup page "Your data stays yours", with the recovery code's offer when the account has
// one to make: the save panel in the Downloads folder, then "Recovery code saved" with the way
// to the file in the file manager.
Item {
    id: root

    property QtObject session
    property QtObject flow
    // Shown from another step's privacy link: nothing is offered and the button reads "Back".
    property bool isDetour: false
    property SetupSpacing spacing: SetupSpacing {}
    readonly property PrivacyStepModel model: stepModel

    objectName: "privacyStep"

    PrivacyStepModel {
        id: stepModel
        session: root.session
        flow: root.flow
        isDetour: root.isDetour
        onSaveRequested: function(folder, fileName, message) {
            saveDialog.title = message
            saveDialog.currentFolder = folder
            saveDialog.selectedFile = folder + "/" + encodeURIComponent(fileName)
            saveDialog.open()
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
        offersPrivacy: false
        status: Component {
            Row {
                spacing: 8
                SetupStatus {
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
    FileDialog {
        id: saveDialog
        objectName: "recoverySaveDialog"
        fileMode: FileDialog.SaveFile
        nameFilters: ["Text files (*.txt)"]
        defaultSuffix: "txt"
        acceptLabel: "Save"
        modality: Qt.WindowModal
        parentWindow: root.Window.window
        onAccepted: stepModel.answerSave(selectedFile)
        onRejected: stepModel.answerSave("")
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
