import QtQuick
import QtQuick.Layouts
import Torvane.Permissions
import Torvane.Runs
import Torvane.Settings

// The Access tab: what this computer lets the app do, the Chrome section, then the sections
// registered for the slot "access" (Google Workspace, synced folders).
AccessSettingsView {
    id: root
    property QtObject session
    property SettingsHub hub
    permissions: session.permissions
    highlight: hub ? hub.highlight : ""

    SettingsSection {
        objectName: "chromeSection"
        Layout.leftMargin: 20
        Layout.rightMargin: 20
        header: "Chrome"
        headerHighlighted: root.highlight === "chrome"
        BrowserSetupView {
            Layout.fillWidth: true
            model: root.session.browser
        }
    }

    SettingsSlot {
        Layout.leftMargin: 20
        Layout.rightMargin: 20
        Layout.bottomMargin: 20
        name: "access"
        session: root.session
        hub: root.hub
    }
}
