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
    readonly property PrivacyStepModel model: model

    objectName: "privacyStep"

    PrivacyStepModel {
        id: model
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
    Component.onCompleted: model.shown()

    SetupPage {
        anchors.fill: parent
        session: root.session
        spacing: root.spacing
        title: "Your data stays yours"
        showsLock: true
        detail: model.detail
        detailDefinitions: model.detailDefinitions
        caption: "Some things, Torvane can\u2019t see at all."
        offersPrivacy: false
        status: Component {
            Row {
                spacing: 8
                SetupStatus {
                    anchors.verticalCenter: parent.verticalCenter
                    text: model.statusText
                    look: model.statusKind === "error" ? "error"
                        : model.statusKind === "saved" ? "success" : ""
                }
                LinkButton {
                    objectName: "showSavedFile"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: model.statusKind === "saved"
                    text: "Show in the file manager"
                    pixelSize: Theme.callout
                    onClicked: model.showSavedFile()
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
        // "Skip for now" while the code is offered.
        cornerLink: Component {
            Item {
                SetupCornerLink {
                    objectName: "skipRecoveryCode"
                    visible: model.asksForRecoveryCode
                    setupSpacing: root.spacing
                    text: "Skip for now"
                    onClicked: model.skip()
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
        onAccepted: model.answerSave(selectedFile)
        onRejected: model.answerSave("")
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
