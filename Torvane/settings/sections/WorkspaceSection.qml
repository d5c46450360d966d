import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Settings.Sections

// The Google Workspace section of the Access tab: the connection's status and account, sync,
// disconnect or reconnect, and per service whether the agent may view and edit it, with
// "Allow" for each access not granted yet. Loads when shown and whenever the app comes to the
// front while shown.
SectionFrame {
    id: section
    required property WorkspaceSettingsModel model
    // The error rows' "Share feedback": the error as shown and where it was shown.
    signal feedbackRequested(string shown, string source)

    title: "Google Workspace"
    anchor: "googleWorkspace"
    footer: model.hasSnapshot
            ? "View lets Torvane read your email, files, and events so it can suggest ways to help. Edit lets it write emails, change files, and update events for you. If Edit is off, Torvane asks the first time a task needs it."
            : ""

    Component.onCompleted: if (visible) model.appeared()
    onVisibleChanged: if (visible) model.appeared()
    Connections {
        target: Qt.application
        function onStateChanged() {
            if (Qt.application.state === Qt.ApplicationActive && section.visible) {
                section.model.appeared()
            }
        }
    }

    InlineError {
        objectName: "workspaceError"
        Layout.fillWidth: true
        visible: section.model.errorMessage !== ""
        text: section.model.errorMessage
        fileID: "Settings/WorkspaceSection.qml"
        line: 40
        onFeedbackRequested: (shown, source) => section.feedbackRequested(shown, source)
    }
    RowLayout {
        Layout.fillWidth: true
        Label {
            textFormat: Text.PlainText
            text: "Status"
            font.family: Theme.fontFamily
            font.pixelSize: Theme.body
            color: Theme.foreground
            Layout.fillWidth: true
        }
        Label {
            objectName: "workspaceStatus"
            text: section.model.workspaceStatus
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.body
            color: Theme.secondary
            Accessible.role: Accessible.StaticText
            Accessible.name: "Status: " + text
        }
    }
    RowLayout {
        Layout.fillWidth: true
        visible: section.model.hasSnapshot && section.model.email !== ""
        Label {
            textFormat: Text.PlainText
            text: "Account"
            font.family: Theme.fontFamily
            font.pixelSize: Theme.body
            color: Theme.foreground
            Layout.fillWidth: true
        }
        Label {
            objectName: "workspaceAccount"
            text: section.model.email
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.body
            color: Theme.secondary
            Accessible.role: Accessible.StaticText
            Accessible.name: "Account: " + text
        }
    }
    RowLayout {
        objectName: "workspaceButtons"
        readonly property string connection: section.model.state
        visible: connection === "connected" || connection === "reconnect_required"
        enabled: !section.model.isLoading
        spacing: Theme.spacingSmall
        SectionButton {
            objectName: "syncAllButton"
            visible: parent.connection === "connected"
            text: "Sync All"
            symbol: "arrow.triangle.2.circlepath"
            onClicked: section.model.syncAll()
        }
        SectionButton {
            objectName: "reconnectButton"
            visible: parent.connection === "reconnect_required"
            text: section.model.connectTitle
            onClicked: section.model.reconnect(false)
        }
        SectionButton {
            objectName: "disconnectButton"
            text: "Disconnect"
            destructive: true
            onClicked: section.model.disconnectAccount()
        }
    }
    ColumnLayout {
        objectName: "accessGrid"
        Layout.fillWidth: true
        visible: section.model.hasSnapshot
        enabled: !section.model.isLoading
        spacing: 10
        RowLayout {
            Layout.fillWidth: true
            spacing: 24
            Item {
                Layout.fillWidth: true
                Layout.preferredWidth: 0
            }
            Repeater {
                model: ["View", "Edit"]
                Label {
                    textFormat: Text.PlainText
                    Layout.preferredWidth: 120
                    Layout.maximumWidth: 120
                    horizontalAlignment: Text.AlignHCenter
                    text: modelData
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.caption
                    color: Theme.secondary
                }
            }
        }
        Repeater {
            model: section.model.services
            ColumnLayout {
                id: serviceRow
                required property string observer
                required property string title
                required property bool readGranted
                required property bool writeGranted
                required property bool readPending
                required property bool writePending
                required property string status
                required property bool statusIsError
                objectName: "service:" + observer
                Layout.fillWidth: true
                spacing: 10
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: 1
                    color: Theme.separator
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 24
                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 0
                        Layout.maximumWidth: Number.POSITIVE_INFINITY
                        spacing: 2
                        Label {
                            text: serviceRow.title
                            textFormat: Text.PlainText
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.body
                            color: Theme.foreground
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                        Label {
                            objectName: "serviceStatus:" + serviceRow.observer
                            visible: serviceRow.readGranted && !serviceRow.statusIsError
                            text: serviceRow.status
                            textFormat: Text.PlainText
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.caption
                            color: Theme.secondary
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                        InlineError {
                            objectName: "serviceError:" + serviceRow.observer
                            Layout.fillWidth: true
                            visible: serviceRow.readGranted && serviceRow.statusIsError
                            text: serviceRow.status
                            fileID: "Settings/WorkspaceSection.qml"
                            line: 175
                            onFeedbackRequested: (shown, source) => section.feedbackRequested(shown, source)
                        }
                    }
                    AccessCell {
                        kind: "read"
                        observer: serviceRow.observer
                        title: serviceRow.title
                        granted: serviceRow.readGranted
                        pending: serviceRow.readPending
                    }
                    AccessCell {
                        kind: "write"
                        observer: serviceRow.observer
                        title: serviceRow.title
                        granted: serviceRow.writeGranted
                        pending: serviceRow.writePending
                    }
                }
            }
        }
    }

    // One View or Edit cell: "Allowed" once granted, else "Allow" ("Finish in Browser" while
    // the consent runs).
    component AccessCell: Item {
        id: cell
        property string kind
        property string observer
        property string title
        property bool granted
        property bool pending
        Layout.preferredWidth: 120
        Layout.maximumWidth: 120
        implicitHeight: Math.max(mark.implicitHeight, allow.implicitHeight)
        RowLayout {
            id: mark
            objectName: cell.kind + "Allowed:" + cell.observer
            anchors.centerIn: parent
            visible: cell.granted
            Accessible.role: Accessible.StaticText
            Accessible.name: "Allowed"
            SymbolImage {
                name: "checkmark.circle.fill"
                pointSize: Theme.body
                color: Theme.green
                Accessible.ignored: true
            }
        }
        SectionButton {
            id: allow
            objectName: cell.kind + "Allow:" + cell.observer
            anchors.centerIn: parent
            visible: !cell.granted
            text: cell.pending ? "Finish in Browser" : "Allow"
            Accessible.name: text + " " + (cell.kind === "read" ? "View" : "Edit") + " " + cell.title
            onClicked: cell.kind === "read" ? section.model.allowRead(cell.observer)
                                            : section.model.allowWrite(cell.observer)
        }
    }
}
