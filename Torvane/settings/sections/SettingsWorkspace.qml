import QtQuick
import Torvane.Settings
import Torvane.Settings.Sections

// The Google Workspace section as the Access tab shows it, on the session's workspace model.
WorkspaceSection {
    property QtObject session
    property SettingsHub hub
    model: session.workspace
    highlight: hub ? hub.highlight : ""
}
