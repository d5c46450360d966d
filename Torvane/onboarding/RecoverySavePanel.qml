import QtQuick
import QtQuick.Dialogs

// The save panel of the recovery code: Qt's file dialog (through the desktop's portal where it
// has one, else Qt's own), asking for a plain-text file. The privacy step makes it by address
// only when the user asks to save, so the dialogs module loads only then.
FileDialog {
    objectName: "recoverySaveDialog"
    fileMode: FileDialog.SaveFile
    nameFilters: ["Text files (*.txt)"]
    defaultSuffix: "txt"
    acceptLabel: "Save"
    modality: Qt.WindowModal
}
