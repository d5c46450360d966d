import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Suggestions

// The developer page "Suggestion Diagnostics": how the host generates suggestions, with
// "Generate now" and "Auto-run now" in the toolbar. It reads the feed again when it is shown and
// whenever a new reasoning entry comes first.
ScrollView {
    id: page
    objectName: "generationPage"
    property QtObject session
    property QtObject hub
    readonly property SuggestionsModel feed: session ? session.suggestions : null
    contentWidth: availableWidth

    GenerationDetails {
        id: generation
        feed: page.feed
        live: page.visible
    }

    // The reload's key: the first reasoning entry's id, empty without one.
    readonly property string reloadKey: feed ? feed.firstReasoningID : ""
    onReloadKeyChanged: if (feed) feed.reload()
    Component.onCompleted: if (feed) feed.reload()

    // The toolbar's buttons while the page is shown.
    readonly property Component actions: Component {
        RowLayout {
            spacing: 4
            Button {
                id: generate
                objectName: "generateNow"
                text: "Generate now"
                icon.name: "starred-symbolic"
                flat: true
                enabled: page.feed !== null && !page.feed.isLoading
                ToolTip.visible: hovered
                ToolTip.text: "Run suggestion generation now"
                Accessible.name: text
                Accessible.description: ToolTip.text
                Accessible.onPressAction: if (enabled) clicked()
                HoverHandler { cursorShape: Qt.PointingHandCursor }
                onClicked: page.hub.context.act("SettingsHubView.generate_suggestions", {},
                                                function() { page.feed.generateNow() })
            }
            Button {
                id: autoRun
                objectName: "autoRunNow"
                text: "Auto-run now"
                icon.name: "thunderbolt-symbolic"
                flat: true
                enabled: page.feed !== null && !page.feed.isSlowGenerating
                ToolTip.visible: hovered
                ToolTip.text: "Run the slow pass now and auto-run its results"
                Accessible.name: text
                Accessible.description: ToolTip.text
                Accessible.onPressAction: if (enabled) clicked()
                HoverHandler { cursorShape: Qt.PointingHandCursor }
                onClicked: page.hub.context.act("SettingsHubView.auto_run_suggestions", {},
                                                function() { page.feed.autoRunNow() })
            }
        }
    }

    ColumnLayout {
        width: page.availableWidth

        // Without a snapshot: the page's own empty state.
        ColumnLayout {
            objectName: "noGenerationDetails"
            visible: !generation.hasSnapshot
            Layout.fillWidth: true
            Layout.topMargin: 80
            spacing: 10
            Accessible.role: Accessible.StaticText
            Accessible.name: "No generation details yet"
            SymbolImage {
                Layout.alignment: Qt.AlignHCenter
                name: "sparkles"
                pointSize: Theme.largeTitle
                color: Theme.secondary
                Accessible.ignored: true
            }
            // Filling the row, so that the column, which is only as wide as its widest
            // filling child, spans the page and the symbol and text stand in its middle.
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: "No generation details yet"
                textFormat: Text.PlainText
                font.pixelSize: Theme.title3
                font.weight: Font.DemiBold
                color: Theme.secondary
                Accessible.ignored: true
            }
        }

        GenerationDetailsView {
            visible: generation.hasSnapshot
            Layout.fillWidth: true
            Layout.margins: 20
            details: generation
        }
    }
}
