import QtQuick
import QtQuick.Layouts
import Torvane.Settings

// The sections other areas registered for one slot of a page (SettingsPages), in their order,
// each made with the session and the hub. They stand in the slot's column themselves, not in a
// loader, so a section that hides itself (the phone without a number to text) takes no room.
ColumnLayout {
    id: slot
    required property string name
    property QtObject session
    property SettingsHub hub
    // How many sections were made.
    property int count: 0
    Layout.fillWidth: true
    // An empty slot takes no room in its page.
    visible: count > 0
    spacing: 20

    Component.onCompleted: {
        const urls = SettingsPages.sections(slot.name)
        for (let i = 0; i < urls.length; ++i) {
            const component = Qt.createComponent(urls[i])
            if (component.status !== Component.Ready) {
                console.warn("Settings: the section " + urls[i] + " cannot be made: "
                             + component.errorString())
                continue
            }
            if (component.createObject(slot, {"session": slot.session, "hub": slot.hub}))
                ++slot.count
        }
    }
}
