import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Capture
import Torvane.Permissions
import Torvane.Settings

// The General tab: the screen-observation switch, "Open at Login", and the version line whose
// seventh tap in a row switches developer mode.
ScrollView {
    id: root
    objectName: "generalSettingsView"
    property QtObject session
    property SettingsHub hub
    contentWidth: availableWidth

    GeneralSettings {
        id: general
        context: root.hub ? root.hub.context : null
    }

    ColumnLayout {
        width: root.availableWidth
        spacing: 20

        SettingsSection {
            objectName: "generalSection"
            Layout.margins: 20
            footer: ""

            RecordingToggle {
                objectName: "recordingToggle"
                Layout.fillWidth: true
                model: root.session.recording
                permissions: root.session.permissions
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 1
                color: Theme.separator
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                SymbolImage {
                    name: "power"
                    pointSize: Theme.body
                    color: Theme.foreground
                    Accessible.ignored: true
                }
                ColumnLayout {
                    spacing: 2
                    Label {
                        text: "Open at Login"
                        textFormat: Text.PlainText
                        Accessible.ignored: true
                    }
                    Label {
                        text: "Keep Torvane in the system tray"
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.caption
                        color: Theme.secondary
                        Accessible.ignored: true
                    }
                }
                Item { Layout.fillWidth: true }
                Switch {
                    id: loginSwitch
                    objectName: "openAtLoginSwitch"
                    checked: general.opensAtLogin
                    enabled: general.canOpenAtLogin
                    Accessible.name: "Open at Login"
                    Accessible.description: "Keep Torvane in the system tray"
                    Accessible.onPressAction: loginSwitch.flip(!loginSwitch.checked)
                    Accessible.onToggleAction: loginSwitch.flip(!loginSwitch.checked)
                    HoverHandler { cursorShape: Qt.PointingHandCursor }
                    onToggled: flip(checked)
                    function flip(on) {
                        general.setOpensAtLogin(on)
                        // The switch ends on the entry's real state.
                        checked = Qt.binding(function() { return general.opensAtLogin })
                    }
                }
            }
        }

        Label {
            id: versionLine
            objectName: "versionLine"
            Layout.leftMargin: 20
            Layout.topMargin: -14
            text: root.hub && root.hub.context ? root.hub.context.versionLine : "Torvane "
            textFormat: Text.PlainText
            font.pixelSize: Theme.caption
            color: Theme.secondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.onPressAction: general.tapVersion()
            TapHandler { onTapped: general.tapVersion() }
        }
    }
}
