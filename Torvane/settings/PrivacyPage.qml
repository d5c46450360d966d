import QtQuick
import QtQuick.Layouts
import Torvane.Permissions
import Torvane.Settings

// The Privacy tab: the apps and websites never looked at and today's activity, then the
// sections registered for the slot "privacy" (meetings, and data contribution last).
PrivacySettingsView {
    id: root
    property QtObject session
    property SettingsHub hub
    model: session.privacy
    highlight: hub ? hub.highlight : ""

    SettingsSlot {
        Layout.leftMargin: 20
        Layout.rightMargin: 20
        Layout.bottomMargin: 20
        name: "privacy"
        session: root.session
        hub: root.hub
    }
}
