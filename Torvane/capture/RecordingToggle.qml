import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Capture
import Torvane.Permissions

// The observe-my-screen switch row of the settings. Switching off pauses the recorder;
// switching on without both capture permissions opens the permissions sheet instead.
ColumnLayout {
    id: row
    required property RecordingModel model
    required property PermissionsModel permissions
    readonly property RecordingToggleState state: toggleState
    spacing: 6

    RecordingToggleState {
        id: toggleState
        model: row.model
        permissions: row.permissions
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 10
        Label {
            textFormat: Text.PlainText
            text: "\u2713"
            Accessible.ignored: true
        }
        ColumnLayout {
            spacing: 2
            Label {
                text: "Enable Torvane"
                textFormat: Text.PlainText
                Accessible.name: text
            }
            Label {
                text: "Let Torvane see your screen and suggest ways to help"
                textFormat: Text.PlainText
                font.pixelSize: 11
                opacity: 0.7
                Accessible.name: text
            }
        }
        Item { Layout.fillWidth: true }
        Label {
            objectName: "recordingStatus"
            text: toggleState.status
            textFormat: Text.PlainText
            color: toggleState.isOn ? "#34c759" : palette.placeholderText
            Accessible.name: text
        }
        Switch {
            id: toggle
            objectName: "recordingSwitch"
            checked: toggleState.isOn
            enabled: toggleState.canToggle
            Accessible.name: "Enable Torvane"
            Accessible.description: toggleState.status
            ToolTip.visible: hovered
            ToolTip.text: toggleState.helpText
            HoverHandler { cursorShape: Qt.PointingHandCursor }
            onToggled: {
                toggleState.flip(checked)
                // The switch shows the requested or the model's state, not its own.
                checked = Qt.binding(function() { return toggleState.isOn })
            }
        }
    }

    RowLayout {
        objectName: "recordingErrorLine"
        visible: row.model.errorMessage !== ""
        spacing: 6
        Label {
            Layout.fillWidth: true
            text: row.model.errorMessage
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font.pixelSize: 11
            opacity: 0.7
            Accessible.name: text
        }
    }

    RecordingPermissionsSheet {
        presenter: toggleState
    }
}
