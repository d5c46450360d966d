import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Shell
import Torvane.Kit
import Torvane.Settings

// The settings window. Until the session is ready with setup complete it asks the user to
// sign in; then it shows the settings hub.
AppWindow {
    closesOnKeys: true
    objectName: "settingsWindow"
    // Named with the app, so that a task list tells it from other apps' settings.
    title: "Torvane Settings"
    width: 780
    height: 640
    minimumWidth: 660
    minimumHeight: 520

    ColumnLayout {
        anchors.centerIn: parent
        visible: !App.settingsHubAvailable
        spacing: 10
        Label {
            textFormat: Text.PlainText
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

    // Made while the settings are open to the user, so each page refreshes as it comes on
    // screen; it starts over on the stored tab each time it is made.
    Loader {
        objectName: "settingsHubLoader"
        anchors.fill: parent
        active: App.settingsHubAvailable
        sourceComponent: SettingsHubView {
            context: App.session.settings
            session: App.session
        }
    }
}
