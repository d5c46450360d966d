import QtQuick
import QtQuick.Layouts
import Torvane.Settings

// The sections other areas registered for one slot of a page (SettingsPages), in their order,
// each made with the session and the hub.
ColumnLayout {
    id: slot
    required property string name
    property QtObject session
    property SettingsHub hub
    Layout.fillWidth: true
    // An empty slot takes no room in its page.
    visible: sections.count > 0
    spacing: 20

    Repeater {
        id: sections
        model: SettingsPages.sections(slot.name)
        delegate: Loader {
            required property url modelData
            Layout.fillWidth: true
            Component.onCompleted: setSource(modelData, {"session": slot.session, "hub": slot.hub})
        }
    }
}
