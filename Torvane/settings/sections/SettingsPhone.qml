import QtQuick
import Torvane.Settings
import Torvane.Settings.Sections

// The phone section as the Account tab shows it, on the session's one phone model.
PhoneSection {
    id: root
    property QtObject session
    property SettingsHub hub
    highlight: hub ? hub.highlight : ""
    phone: SessionPhonePairing {
        model: root.session ? root.session.phone : null
    }
}
