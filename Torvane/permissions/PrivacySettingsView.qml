import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Permissions

// The "Privacy" tab of the settings: the apps and websites never looked at, and today's record
// of capture decisions that the runtime host keeps. Each time it comes on screen it reports the
// view, scans the installed apps and loads the record. The meetings and data-contribution
// sections join it with their models.
ScrollView {
    id: root
    objectName: "privacySettingsView"
    required property PrivacyModel model
    // The settings search's anchor to light up, or none.
    property string highlight
    property bool activityExpanded: false
    // Sections placed after the activity by the settings window.
    default property alias sections: column.data
    contentWidth: availableWidth

    Component.onCompleted: root.model.pageAppeared()
    onActivityExpandedChanged: root.model.trackActivity(activityExpanded)

    ColumnLayout {
        id: column
        width: root.availableWidth
        spacing: 20

        PrivacyExclusions {
            Layout.fillWidth: true
            Layout.margins: 20
            Layout.bottomMargin: 0
            model: root.model
            surface: "settings"
            highlight: root.highlight
        }

        SettingsSection {
            objectName: "activitySection"
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.bottomMargin: 20

            DisclosureRow {
                id: activityDisclosure
                objectName: "activityDisclosure"
                text: root.model.activityHeadline
                leadingWidth: 20
                gap: 8
                onExpandedChanged: root.activityExpanded = expanded
                Label {
                    Layout.fillWidth: true
                    text: activityDisclosure.text
                    textFormat: Text.PlainText
                    color: root.highlight === "activity" ? palette.highlight : palette.windowText
                    Accessible.ignored: true
                }
            }
            Repeater {
                model: root.activityExpanded ? root.model.activity : null
                delegate: PrivacyGridRow {
                    id: activityRow
                    required property string id
                    required property string outcome
                    required property string title
                    required property string detail
                    required property string time
                    required property bool warning
                    objectName: "activity_" + id
                    Accessible.role: Accessible.ListItem
                    Accessible.name: title + ", " + detail + ", " + time
                    icon: Label {
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        text: activityRow.warning ? "\u26a0"
                              : activityRow.outcome === "blocked" ? "\u26e8" : "\u{1f5d1}"
                        color: activityRow.warning ? "#ff9500" : palette.windowText
                        opacity: activityRow.warning ? 1 : 0.7
                        Accessible.ignored: true
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            Layout.fillWidth: true
                            text: activityRow.title
                            textFormat: Text.PlainText
                            Accessible.ignored: true
                        }
                        Label {
                            Layout.fillWidth: true
                            text: activityRow.detail
                            textFormat: Text.PlainText
                            wrapMode: Text.WordWrap
                            font.pixelSize: 12
                            opacity: 0.7
                            Accessible.ignored: true
                        }
                    }
                    Label {
                        Layout.alignment: Qt.AlignTop
                        text: activityRow.time
                        textFormat: Text.PlainText
                        Accessible.ignored: true
                    }
                }
            }
            Label {
                objectName: "activityEmpty"
                Layout.fillWidth: true
                Layout.leftMargin: 28
                visible: root.activityExpanded && root.model.activity.count === 0
                text: "Blocked captures, discarded screenshots, and cleanup failures will appear here."
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                opacity: 0.7
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            // The footer: today's counts, then the host's audit error or the history note.
            Label {
                objectName: "countsLine"
                Layout.fillWidth: true
                visible: text !== ""
                text: root.model.countsLine
                textFormat: Text.PlainText
                font.pixelSize: 11
                opacity: 0.7
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                HoverHandler { id: countsHover }
                ToolTip.visible: countsHover.hovered
                ToolTip.text: root.model.countsHelpText
            }
            // The host's audit error is a warning: orange, whatever the developer mode.
            InlineError {
                objectName: "auditError"
                Layout.fillWidth: true
                visible: root.model.auditError !== ""
                text: root.model.auditError
                symbol: "exclamationmark.triangle"
                tint: Theme.orange
                style: Theme.caption
                fileID: "Permissions/PrivacySettingsView.qml"
                line: 137
            }
            Label {
                objectName: "historyNote"
                Layout.fillWidth: true
                visible: text !== ""
                text: root.model.historyNote
                textFormat: Text.PlainText
                font.pixelSize: 11
                opacity: 0.7
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
