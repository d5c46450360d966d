import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Capture

// The capture inspector: what the runtime made of each recent background capture whose
// enrichment completed. It only reads; the capture list is fetched and kept fresh while the
// runtime is connected and this view is on screen.
Item {
    id: view
    required property RecordingModel model
    // The runtime connection label; empty while connected.
    property string connectionStatus: ""
    readonly property string statusText: connectionStatus !== "" ? connectionStatus
        : (!model.capturesLoaded ? "Loading enrichments\u2026" : "")
    readonly property string sectionTitle: model.state === "" ? "Loading\u2026"
        : model.state.charAt(0).toUpperCase() + model.state.slice(1)

    Component.onCompleted: {
        model.loadState()
        model.showCaptures(connectionStatus === "")
    }
    Component.onDestruction: model.showCaptures(false)
    // The status can be given before the model when the view is made.
    onConnectionStatusChanged: if (model) model.showCaptures(connectionStatus === "")

    ListView {
        id: list
        objectName: "captureList"
        anchors.fill: parent
        anchors.topMargin: banner.visible ? banner.height : 0
        clip: true
        spacing: 8
        model: view.model.enrichedCaptures
        Accessible.name: "Captures"
        header: ColumnLayout {
            width: list.width
            spacing: 6
            Label {
                objectName: "sectionTitle"
                text: view.sectionTitle
                textFormat: Text.PlainText
                font.weight: Font.DemiBold
                Accessible.name: text
            }
            Label {
                objectName: "inspectorError"
                Layout.fillWidth: true
                visible: view.model.errorMessage !== ""
                text: "\u26a0 " + view.model.errorMessage
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                opacity: 0.7
                Accessible.name: view.model.errorMessage
            }
        }
        // Rows are kept by the capture's id: one that stays across a refresh keeps its state.
        delegate: CaptureRow {
            width: ListView.view.width
        }
    }

    Label {
        objectName: "noEnrichments"
        anchors.centerIn: parent
        visible: view.statusText === "" && list.count === 0
        text: "No enrichments yet"
        textFormat: Text.PlainText
        font.pixelSize: 17
        opacity: 0.7
        Accessible.name: text
    }

    RowLayout {
        id: banner
        objectName: "connectionBanner"
        anchors.top: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
        visible: view.statusText !== ""
        spacing: 6
        BusyIndicator {
            running: banner.visible
            implicitWidth: 16
            implicitHeight: 16
            Accessible.name: "Connecting"
        }
        Label {
            text: view.statusText
            textFormat: Text.PlainText
            Accessible.name: text
        }
    }
}
