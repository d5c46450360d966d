import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Settings.Sections

// The meetings section of the Privacy tab: the one switch that lets the app offer to record a
// meeting when another app starts using the microphone.
SectionFrame {
    id: section
    // The stored switch; the app's own preferences unless a test gives its own.
    property MeetingPrompts prompts: MeetingPrompts {}

    title: "Meetings"
    anchor: "meetings"

    Component.onCompleted: prompts.refresh()
    onVisibleChanged: if (visible) prompts.refresh()

    Switch {
        id: toggle
        objectName: "meetingPromptsSwitch"
        text: "Offer to record meetings"
        font.family: Theme.fontFamily
        font.pixelSize: Theme.body
        checked: section.prompts.enabled
        palette.windowText: Theme.foreground
        palette.text: Theme.foreground
        onToggled: section.prompts.enabled = checked
        Accessible.name: text
        Accessible.checkable: true
        Accessible.checked: checked
        Accessible.onPressAction: toggle.toggle(), toggle.toggled()
        Accessible.onToggleAction: toggle.toggle(), toggle.toggled()
        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }
    }
    Label {
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        text: "Ask when another app starts using the microphone. Recorded meetings give Torvane context for notes, suggestions, and chat."
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: Theme.caption
        color: Theme.secondary
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
