import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Settings

// The Time Back tab: the sections registered for the slot "timeBack" (the time the agent's runs
// saved with ideas for more, and the invite section), in a column padded 30 by 20. Each time
// the page comes on screen it asks the runtime for new ideas.
ScrollView {
    id: root
    objectName: "timeBackPage"
    property QtObject session
    property SettingsHub hub
    contentWidth: availableWidth
    contentHeight: slot.implicitHeight + 40

    Component.onCompleted: root.session.loadTimeBackIdeas()

    SettingsSlot {
        id: slot
        x: 30
        y: 20
        width: root.availableWidth - 60
        spacing: 18
        name: "timeBack"
        session: root.session
        hub: root.hub
    }
}
