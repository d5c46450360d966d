import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Settings.Sections
import Torvane.Settings.Versions

// "Save as new version…": a name and an optional description for the card's edits. The name is
// checked as typed over its whole text, the description's length before it is trimmed; the
// first problem shows in orange once a name is typed, and "Save and Run" waits for none. A save
// the runtime refuses brings the sheet back with what was typed and the runtime's text.
Popup {
    id: sheet
    required property VersionsPaneModel pane

    objectName: "versionsNewSheet"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    Overlay.modal: ModalBackdrop {}
    closePolicy: Popup.CloseOnEscape
    width: 420
    padding: 20
    background: Rectangle {
        radius: Theme.radiusLarge
        color: Theme.background
        border.color: Theme.separator
    }

    readonly property bool asking: pane.naming
    readonly property string problem: pane.sheetProblem(nameField.text, descriptionField.text, pane.taken)
    onAskingChanged: asking ? open() : close()
    Component.onCompleted: if (asking) open()
    // Each showing starts empty, or after a save the runtime refused, with what was typed.
    onAboutToShow: {
        nameField.text = pane.sheetName
        descriptionField.text = pane.sheetDescription
    }
    // The runtime's text while the name is the one it refused.
    readonly property string shownProblem: problem !== "" && nameField.text !== "" ? problem
        : (problem === "" && nameField.text === pane.sheetName ? pane.sheetError : "")
    onOpened: nameField.forceActiveFocus()
    onClosed: if (pane.naming) pane.naming = false

    contentItem: ColumnLayout {
        spacing: 8
        Accessible.role: Accessible.Dialog
        Accessible.name: "Save as new version"
        Text {
            text: "Name"
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.callout
            color: Theme.secondary
            Accessible.ignored: true
        }
        TextField {
            id: nameField
            objectName: "versionsNewName"
            Layout.fillWidth: true
            placeholderText: "Name"
            font.family: Theme.fontFamily
            font.pixelSize: Theme.body
            onAccepted: if (save.enabled) save.clicked()
            Accessible.name: "Name"
        }
        Text {
            text: "Description (optional)"
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.callout
            color: Theme.secondary
            Accessible.ignored: true
        }
        TextField {
            id: descriptionField
            objectName: "versionsNewDescription"
            Layout.fillWidth: true
            placeholderText: "Description (optional)"
            font.family: Theme.fontFamily
            font.pixelSize: Theme.body
            onAccepted: if (save.enabled) save.clicked()
            Accessible.name: "Description (optional)"
        }
        Text {
            objectName: "versionsNewProblem"
            Layout.fillWidth: true
            visible: sheet.shownProblem !== ""
            text: sheet.shownProblem
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: Theme.caption
            color: Theme.orange
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 8
            Item { Layout.fillWidth: true }
            SectionButton {
                objectName: "versionsNewCancel"
                text: "Cancel"
                onClicked: sheet.pane.naming = false
            }
            SectionButton {
                id: save
                objectName: "versionsNewSave"
                text: "Save and Run"
                prominent: true
                enabled: sheet.problem === ""
                onClicked: sheet.pane.saveNew(nameField.text, descriptionField.text)
            }
        }
    }
}
