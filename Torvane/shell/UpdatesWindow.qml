import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Shell
import Torvane.Kit

// The updater's own window: what a check found, and the update to install.
AppWindow {
    closesOnKeys: true
    objectName: "updatesWindow"
    title: "Software Update"
    width: 460
    height: 260

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 12
        Label {
            objectName: "updateStatus"
            Layout.fillWidth: true
            text: App.updater.statusText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: Theme.title3
            Accessible.name: text
        }
        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: App.updater.releaseNotes.length > 0
            TextArea {
                readOnly: true
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                text: App.updater.releaseNotes
                Accessible.name: "Release notes"
                // Read-only: screen readers are not to offer to edit it.
                Accessible.editable: false
            }
        }
        Item { Layout.fillHeight: true; visible: App.updater.releaseNotes.length === 0 }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            CheckBox {
                text: "Check automatically"
                checked: App.updater.automaticallyChecks
                Accessible.name: text
                onToggled: App.updater.automaticallyChecks = checked
            }
            Button {
                text: "Install Update"
                highlighted: true
                visible: App.updater.canInstall
                Accessible.name: text
                onClicked: App.updater.installUpdate()
            }
        }
    }
}
