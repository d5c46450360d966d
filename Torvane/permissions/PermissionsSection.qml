import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Permissions

// Accessibility and Screen Recording, each "Granted" or with "Enable", the
// model's error above them and the footer below. It
// refreshes the model when it comes on screen and each time the app becomes active.
SettingsSection {
    id: root
    objectName: "permissionsSection"
    required property PermissionsModel model
    // Set while the settings search points at the permissions.
    property bool highlighted: false
    footer: root.model.footer
    headerHighlighted: highlighted

    Component.onCompleted: root.model.refresh()
    Connections {
        target: Qt.application
        function onStateChanged() {
            if (Qt.application.state === Qt.ApplicationActive)
                root.model.refresh()
        }
    }

    ErrorLine {
        objectName: "permissionsError"
        Layout.fillWidth: true
        message: root.model.errorMessage
    }
    // The rows are fixed; each reads its answer afresh, so that a change of one never rebuilds
    // the rows under the layout.
    Repeater {
        model: root.model.rows.length
        delegate: RowLayout {
            id: permissionRow
            required property int index
            readonly property var modelData: root.model.rows[index]
            objectName: "permissionRow_" + modelData.title
            Layout.fillWidth: true
            spacing: 16
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    Layout.fillWidth: true
                    text: permissionRow.modelData.title
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Label {
                    Layout.fillWidth: true
                    text: permissionRow.modelData.description
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    font.pixelSize: 11
                    opacity: 0.7
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
            GrantedMark {
                visible: permissionRow.modelData.granted
            }
            Button {
                objectName: "enableButton"
                visible: !permissionRow.modelData.granted
                text: "Enable"
                Accessible.name: "Enable " + permissionRow.modelData.title
                Accessible.onPressAction: clicked()
                onClicked: root.model.enable(permissionRow.modelData.title)
                HoverHandler { cursorShape: Qt.PointingHandCursor }
            }
        }
    }
}
