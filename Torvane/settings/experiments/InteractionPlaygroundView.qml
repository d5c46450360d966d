import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Settings.Experiments

// The developer page "Experiments": four sections, each opened by its header row, that switch
// the experiments of just-in-time suggestions, always-on suggestions and Home organization with
// their tuning, and hold the test triggers. The page keeps only which sections are open; they
// all start closed on each visit (the page is made anew).
ScrollView {
    id: page
    objectName: "experimentsPage"
    property QtObject session
    property QtObject hub
    contentWidth: availableWidth

    InteractionPlayground {
        id: play
        session: page.session
        context: page.hub ? page.hub.context : null
    }
    // The page's model, for the tests.
    readonly property InteractionPlayground model: play

    // Which sections are open: their disclosure rows hold it.
    readonly property bool showsJustInTime: justInTimeHeader.open
    readonly property bool showsAlwaysOn: alwaysOnHeader.open
    readonly property bool showsHome: homeHeader.open
    readonly property bool showsTesting: testingHeader.open
    readonly property real underHeading: 28

    component Plate: Rectangle {
        default property alias rows: rowsColumn.data
        Layout.fillWidth: true
        implicitHeight: rowsColumn.implicitHeight + 2 * Theme.spacing
        radius: Theme.radiusCard
        color: Theme.controlBackground
        border.width: 0.5
        border.color: Theme.separator
        ColumnLayout {
            id: rowsColumn
            anchors.fill: parent
            anchors.margins: Theme.spacing
            spacing: Theme.spacing
        }
    }
    // A section's header: the disclosure row with the heading, and the trailing control.
    component Header: RowLayout {
        id: header
        property string title
        property string description
        readonly property alias open: disclosure.expanded
        property string sectionName
        default property alias trailing: trailingRow.data
        Layout.fillWidth: true
        spacing: Theme.spacing
        DisclosureRow {
            id: disclosure
            objectName: header.sectionName + "Disclosure"
            Layout.fillWidth: true
            leadingWidth: 20
            spacing: 8
            text: header.title
            ExperimentsHeading {
                width: parent.width
                title: header.title
                description: header.description
            }
        }
        Row {
            id: trailingRow
            Layout.alignment: Qt.AlignVCenter
            spacing: Theme.spacing
        }
    }

    ColumnLayout {
        width: page.availableWidth
        spacing: Theme.spacingLarge

        Item { implicitHeight: 1 }

        // ---- 1: just-in-time suggestions ----
        Plate {
            objectName: "justInTimeSection"
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Header {
                id: justInTimeHeader
                sectionName: "justInTime"
                title: "Just-in-time suggestions"
                description: "Just-in-time suggestions from Ask Anywhere"
                ExperimentsPicker {
                    objectName: "locationPicker"
                    name: "Suggestion location"
                    choices: play.locations()
                    value: play.location
                    onPicked: function(v) { play.pickLocation(v) }
                }
            }
            ColumnLayout {
                visible: page.showsJustInTime
                Layout.fillWidth: true
                Layout.leftMargin: page.underHeading
                spacing: Theme.spacing
                ExperimentsRow {
                    title: "Add a glow to the window"
                    description: "While Ask looks at the window it's about"
                    ExperimentsSwitch {
                        objectName: "glowSwitch"
                        name: "Add a glow to the window"
                        on: play.glowsOnAsk
                        onFlipped: function(v) { play.setGlowsOnAsk(v) }
                    }
                }
                ExperimentsRow {
                    objectName: "handOffRow"
                    visible: play.canHandOff
                    title: "Hand off the selection"
                    description: "Selected text goes with the Ask to the agent"
                    ExperimentsSwitch {
                        objectName: "handOffSwitch"
                        name: "Hand off the selection"
                        on: play.handsOffSelection
                        onFlipped: function(v) { play.setHandsOffSelection(v) }
                    }
                }
                Loader {
                    Layout.fillWidth: true
                    active: page.showsJustInTime
                    sourceComponent: MarkOptions {
                        objectName: "askedMarkOptions"
                        model: play
                        reasoning: play.justInTime ? play.justInTime.askedReasoning : "low"
                        markStyle: play.ambient.askedStyle
                        onReasoningPicked: function(v) {
                            if (play.justInTime) play.justInTime.askedReasoning = v
                        }
                        onStylePicked: function(v) { play.ambient.askedStyle = v }
                    }
                }
            }
        }

        // ---- 2: always-on suggestions ----
        Plate {
            objectName: "alwaysOnSection"
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Header {
                id: alwaysOnHeader
                sectionName: "alwaysOn"
                title: "Always-on suggestions"
                description: "Persistent suggestions anchored on your screen. These are made visible based on your activity. Hold Shift to peek and check for all marks."
                ExperimentsSwitch {
                    objectName: "alwaysOnSwitch"
                    name: "Always-on suggestions"
                    on: play.alwaysOn
                    ToolTip.visible: hovered
                    ToolTip.text: play.alwaysOnHelp
                    Accessible.description: play.alwaysOnHelp
                    onFlipped: function(v) { play.setAlwaysOn(v) }
                }
            }
            Loader {
                Layout.fillWidth: true
                Layout.leftMargin: page.underHeading
                active: page.showsAlwaysOn
                visible: active
                sourceComponent: AlwaysOnOptions { model: play }
            }
        }

        // ---- 3: Home organization ----
        Plate {
            objectName: "homeSection"
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Header {
                id: homeHeader
                sectionName: "home"
                title: "Home organization"
                description: "Home's chats in folders, in a sidebar, each chat in one. Off, Home as it was."
                ExperimentsSwitch {
                    objectName: "homeSwitch"
                    name: "Home organization"
                    on: play.homeEnabled
                    enabled: play.homeUsable
                    onFlipped: function(v) { play.setHomeEnabled(v) }
                }
            }
            Loader {
                Layout.fillWidth: true
                Layout.leftMargin: page.underHeading
                active: page.showsHome
                visible: active
                sourceComponent: ColumnLayout {
                    spacing: Theme.spacing
                    HomeOrganizationOptions { model: play }
                    HomeFolderModeOptions { model: play }
                }
            }
        }

        // ---- 4: testing ----
        Plate {
            objectName: "testingSection"
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Header {
                id: testingHeader
                sectionName: "testing"
                title: "Testing"
                description: "Setup and the walkthrough, the start of day, the latest suggestion, and made-up marks"
            }
            Loader {
                Layout.fillWidth: true
                Layout.leftMargin: page.underHeading
                active: page.showsTesting
                visible: active
                sourceComponent: TestingTriggers { model: play }
            }
        }

        Item { implicitHeight: 1 }
    }
}
