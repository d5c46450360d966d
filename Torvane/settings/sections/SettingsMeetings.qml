import QtQuick
import Torvane.Settings
import Torvane.Settings.Sections

// The meetings section as the Privacy tab shows it, keeping its switch in the window's
// preferences and reporting it through the window's analytics.
MeetingsSection {
    id: root
    property QtObject session
    property SettingsHub hub
    highlight: hub ? hub.highlight : ""
    prompts: MeetingPrompts {
        context: root.hub ? root.hub.context : null
    }
}
