import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Settings.Sections
import Torvane.Settings.Versions

// The developer page "Versions": which version of the runtime runs and what is wrong with the
// versions, with switching and the wait for the runtime's restart. It shows one of three
// things: "Loading versions…", "Versions unavailable" with the first failure's text, or the
// status with its "Show" tabs: the version card on the active tab, the versions list on the
// other.
Item {
    id: page
    property QtObject session
    property QtObject hub
    objectName: "versionsPage"

    VersionsPaneModel {
        id: pane
        suggestions: page.session ? page.session.suggestions : null
        context: page.hub ? page.hub.context : null
    }
    // The pane's state, for the slots that the card and the list fill.
    readonly property VersionsPaneModel model: pane

    // The toolbar: the versions guide, when the build names where the documents are.
    readonly property Component actions: Component {
        LinkButton {
            objectName: "versionsGuide"
            visible: pane.guide.toString() !== ""
            text: "How versions work \u2197"
            pixelSize: Theme.callout
            ToolTip.visible: hovered
            ToolTip.text: "docs/versions.md"
            Accessible.description: "docs/versions.md"
            onClicked: MessageKit.openLink(pane.guide.toString())
        }
    }

    // Loading.
    ColumnLayout {
        objectName: "versionsLoading"
        anchors.centerIn: parent
        visible: pane.content === VersionsPaneModel.Loading
        spacing: 8
        BusyIndicator {
            Layout.alignment: Qt.AlignHCenter
            running: parent.visible
            Accessible.ignored: true
        }
        Text {
            text: "Loading versions\u2026"
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.callout
            color: Theme.secondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    // A failure before any status.
    ColumnLayout {
        objectName: "versionsUnavailable"
        anchors.centerIn: parent
        width: Math.min(parent.width - 40, 420)
        visible: pane.content === VersionsPaneModel.Unavailable
        spacing: 8
        SymbolImage {
            Layout.alignment: Qt.AlignHCenter
            name: "exclamationmark.triangle"
            pointSize: Theme.largeTitle
            color: Theme.secondary
            Accessible.ignored: true
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: "Versions unavailable"
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.title3
            font.weight: Font.DemiBold
            color: Theme.foreground
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            objectName: "versionsUnavailableText"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: pane.error
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: Theme.callout
            color: Theme.secondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    // The status.
    ScrollView {
        id: scroll
        objectName: "versionsContent"
        anchors.fill: parent
        visible: pane.content === VersionsPaneModel.Loaded
        contentWidth: availableWidth
        ScrollBar.vertical.policy: ScrollBar.AlwaysOn

        ColumnLayout {
            width: scroll.availableWidth
            spacing: 10

            VersionsShowPicker {
                pane: pane
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 20
            }
            Text {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                horizontalAlignment: Text.AlignHCenter
                text: "A version is which workers run, their settings, the data they use and the app\u2019s flags."
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: Theme.caption
                color: Theme.secondary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            // The status line: the restart's timer, else the keyboard hint on the active tab.
            RowLayout {
                objectName: "versionsStatusLine"
                Layout.alignment: Qt.AlignHCenter
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                visible: pane.restarting || pane.showsHint
                spacing: 8
                BusyIndicator {
                    visible: pane.restarting
                    running: visible
                    Layout.preferredWidth: 16
                    Layout.preferredHeight: 16
                    Accessible.ignored: true
                }
                Text {
                    objectName: "versionsRestartLine"
                    visible: pane.restarting
                    text: pane.restartLine
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.caption
                    color: Theme.secondary
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Text {
                    objectName: "versionsHint"
                    visible: !pane.restarting
                    text: pane.hint
                    textFormat: Text.PlainText
                    font.family: Theme.monospaceFamily
                    font.pixelSize: Theme.caption
                    color: Theme.secondary
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }

            VersionsProblemsList {
                pane: pane
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
            }

            // The active tab without a running version.
            ColumnLayout {
                objectName: "versionsNoneRunning"
                visible: pane.tab === VersionsPaneModel.Active && pane.noneRunning
                enabled: !pane.busy
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                spacing: 8
                Text {
                    text: "No version is running."
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.body
                    color: Theme.foreground
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                RowLayout {
                    spacing: 8
                    SectionButton {
                        objectName: "versionsCheckAgain"
                        text: "Check again"
                        onClicked: pane.checkAgain()
                    }
                    SectionButton {
                        objectName: "versionsRunDefault"
                        text: "Run default on main data"
                        onClicked: pane.runDefault()
                    }
                }
            }

            // The version card, on the active tab while a version runs.
            VersionCard {
                objectName: "versionsCardSlot"
                pane: pane
                flickable: scroll.contentItem
                visible: pane.tab === VersionsPaneModel.Active && pane.runningName !== ""
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
            }
            // The versions list, on the other tab.
            VersionsList {
                objectName: "versionsListSlot"
                pane: pane
                visible: pane.tab === VersionsPaneModel.All
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
            }
            Item { Layout.preferredHeight: 6 }
        }
    }

    VersionsConfirmation { pane: pane }
    VersionsSnapshotPrompt { pane: pane }
    NewVersionSheet { pane: pane }
}
