import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Shell
import Torvane.Messages
import Torvane.Runs

// The settings window. Until the session is ready with setup complete it asks the user to
// sign in; then it shows the Chrome section of the access settings. The other settings come
// with the settings hub.
AppWindow {
    objectName: "settingsWindow"
    title: "Settings"
    width: 780
    height: 640
    minimumWidth: 660
    minimumHeight: 520

    ColumnLayout {
        anchors.centerIn: parent
        visible: !App.settingsHubAvailable
        spacing: 10
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "⚙"
            font.pixelSize: 40
            color: Theme.secondary
            Accessible.ignored: true
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "Sign in to Torvane"
            textFormat: Text.PlainText
            font.pixelSize: Theme.largeTitle
            font.weight: Font.DemiBold
            Accessible.name: text
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "Open Torvane to sign in and manage settings."
            textFormat: Text.PlainText
            font.pixelSize: Theme.title2
            color: Theme.secondary
            Accessible.name: text
        }
    }

    // Made while the settings are open to the user, so the panel refreshes as it comes on
    // screen.
    Loader {
        anchors.fill: parent
        anchors.margins: 24
        active: App.settingsHubAvailable
        sourceComponent: ColumnLayout {
            spacing: 12
            Label {
                text: "Chrome"
                textFormat: Text.PlainText
                font.pixelSize: Theme.title3
                font.weight: Font.DemiBold
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            BrowserSetupView {
                Layout.fillWidth: true
                model: App.browser
            }
            Item { Layout.fillHeight: true }
        }
    }
}
