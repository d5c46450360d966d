import QtQuick
import QtQuick.Layouts
import Torvane.Settings
import Torvane.Settings.Sections

// The time saved as the Time Back tab shows it: the minutes and runs of the session's chats,
// and the ideas the session loaded for the page.
TimeBackView {
    id: root
    property QtObject session
    property SettingsHub hub
    Layout.fillWidth: true
    minutes: summary.minutes
    runs: summary.runs
    ideas: session ? session.timeBackIdeas : []

    TimeBackSummary {
        id: summary
        chats: root.session ? root.session.chats : null
    }
}
