import QtQuick
import QtQuick.Controls
import Torvane.Messages
import Torvane.Capture
import Torvane.Settings

// The developer page "Knowledge": the knowledge wiki over the session's knowledge model, with
// "Update knowledge" in the toolbar.
KnowledgeView {
    id: page
    property QtObject session
    property SettingsHub hub
    objectName: "knowledgePage"
    roruz: session.roruz
    // The title in the toolbar: the open knowledge page's, else "Knowledge".
    readonly property string title: roruz.pageTitle !== "" ? roruz.pageTitle : "Knowledge"
    // The toolbar's buttons while the page is shown.
    readonly property Component actions: Component {
        Button {
            objectName: "updateKnowledge"
            text: "Update knowledge"
            icon.name: "view-refresh"
            flat: true
            enabled: !page.roruz.isLoading && !page.roruz.running
            ToolTip.visible: hovered
            ToolTip.text: "Update knowledge"
            Accessible.name: text
            Accessible.onPressAction: if (enabled) clicked()
            HoverHandler { cursorShape: Qt.PointingHandCursor }
            onClicked: page.hub.context.act("SettingsHubView.update_knowledge", {},
                                            function() { page.roruz.updateWiki() })
        }
    }
}
