import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Permissions
import Torvane.Settings

// The "Sharing" section at the end of the Privacy tab: whether the user contributes data, which
// is the research consent the runtime keeps, read and changed only through the session.
// Turning it off re-encrypts the workspace with a new key, shown while it lasts.
SettingsSection {
    id: section
    objectName: "sharingSection"
    property QtObject session
    property SettingsHub hub
    readonly property var consent: session.researchConsent
    readonly property bool cloud: consent.cloud === true
    readonly property bool rotating: consent.rotating === true
    readonly property bool hasError: session.researchError !== ""

    header: "Sharing"
    headerHighlighted: hub !== null && hub.highlight === "sharing"
    footer: "Sends data, including chats, suggestions, feedback and task results, to us to train "
            + "models and improve Torvane. Turning it off stops sending. Data already sent is kept."

    // Reads the consent each time the section comes on screen.
    Component.onCompleted: section.session.refreshContribution()

    RowLayout {
        Layout.fillWidth: true
        Label {
            Layout.fillWidth: true
            text: "Contribute data"
            textFormat: Text.PlainText
            Accessible.ignored: true
        }
        Switch {
            id: contribute
            objectName: "contributeSwitch"
            checked: section.session.researchEnabled
            enabled: !section.session.researchBusy && !section.hasError
                     && (section.cloud || section.session.researchEnabled)
            Accessible.name: "Contribute data"
            Accessible.onPressAction: contribute.flip(!contribute.checked)
            Accessible.onToggleAction: contribute.flip(!contribute.checked)
            HoverHandler { cursorShape: Qt.PointingHandCursor }
            onToggled: flip(checked)
            function flip(on) {
                if (!enabled)
                    return
                section.hub.context.act("research_consent", {"enabled": on},
                                        function() { section.session.setContribution(on) })
                checked = Qt.binding(function() { return section.session.researchEnabled })
            }
        }
    }

    RowLayout {
        objectName: "rotationProgress"
        Layout.fillWidth: true
        visible: section.session.rotatingWorkspace
        spacing: 8
        BusyIndicator {
            implicitWidth: 18
            implicitHeight: 18
            running: parent.visible
            Accessible.ignored: true
        }
        Label {
            Layout.fillWidth: true
            text: "Re-encrypting your workspace\u2026"
            textFormat: Text.PlainText
            ControlRole.role: Accessible.ProgressBar
            Accessible.name: text
        }
    }
    Label {
        objectName: "rotationNote"
        Layout.fillWidth: true
        visible: section.session.rotatingWorkspace
        text: "Keep Torvane open. Other devices will receive the new key when they reconnect."
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        color: Theme.secondary
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Label {
        objectName: "developmentNote"
        Layout.fillWidth: true
        visible: !section.cloud
        text: "This development build keeps your workspace in a local container, so nothing is contributed."
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        color: Theme.secondary
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    InlineError {
        objectName: "contributionError"
        Layout.fillWidth: true
        visible: section.hasError
        text: section.session.researchError
        fileID: "Settings/ContributeDataSection.qml"
        line: 99
    }
    Button {
        objectName: "refreshContribution"
        visible: section.hasError
        text: "Refresh contribution setting"
        Accessible.name: text
        Accessible.onPressAction: clicked()
        HoverHandler { cursorShape: Qt.PointingHandCursor }
        onClicked: section.hub.context.act("SettingsHubView.refresh_contribution_setting", {},
                                           function() { section.session.refreshContribution() })
    }
    Button {
        objectName: "retryKeyRotation"
        visible: section.hasError && section.rotating
        text: "Retry key rotation"
        Accessible.name: text
        Accessible.onPressAction: clicked()
        HoverHandler { cursorShape: Qt.PointingHandCursor }
        onClicked: section.session.retryKeyRotation()
    }
}
