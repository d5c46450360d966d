import QtQuick
import QtQuick.Controls
import Torvane.Kit
import Torvane.Onboarding

// The legal document's sheet over the setup: its title, "Open in browser" (the default
// browser; the sheet stays) and "Done", over the page itself in an embedded web view that is
// made only when a document shows, so the web engine starts only then (and never where it
// cannot start: the sheet says so, and the browser still opens it). At least 720 × 560
// points; Escape closes it as "Done" does.
Rectangle {
    id: sheet

    property QtObject flow
    // Whether the page is loaded (tests that look at the sheet alone leave it out).
    property bool loadsPage: true
    readonly property bool shown: flow !== null && flow.presentedDocument !== ""

    objectName: "legalSheet"
    visible: shown
    anchors.fill: parent
    color: "#99000000"
    z: 100
    Accessible.role: Accessible.Dialog
    Accessible.name: shown ? flow.presentedTitle : ""

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onWheel: wheel => wheel.accepted = true
    }
    Shortcut {
        sequence: "Escape"
        enabled: sheet.shown
        onActivated: sheet.flow.dismissDocument()
    }

    Rectangle {
        id: panel
        objectName: "legalPanel"
        anchors.centerIn: parent
        width: Math.max(720, Math.min(parent.width - 40, 900))
        height: Math.max(560, Math.min(parent.height - 36, 760))
        radius: 10
        color: Theme.field
        border.color: Theme.separator
        clip: true

        Item {
            id: bar
            anchors.left: parent.left
            anchors.right: parent.right
            height: 48
            Text {
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                text: sheet.shown ? sheet.flow.presentedTitle : ""
                textFormat: Text.PlainText
                color: Theme.foreground
                font.family: Theme.fontFamily
                font.pixelSize: Theme.headline
                font.weight: Font.DemiBold
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Row {
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                Button {
                    objectName: "openInBrowser"
                    text: "Open in browser"
                    enabled: sheet.shown && sheet.flow.presentedURL.toString() !== ""
                    Accessible.name: text
                    onClicked: sheet.flow.openDocumentInBrowser()
                    HoverHandler { cursorShape: Qt.PointingHandCursor }
                }
                Button {
                    objectName: "documentDone"
                    text: "Done"
                    Accessible.name: text
                    onClicked: sheet.flow.dismissDocument()
                    HoverHandler { cursorShape: Qt.PointingHandCursor }
                }
            }
        }
        Rectangle {
            anchors.top: bar.bottom
            width: parent.width
            height: 1
            color: Theme.separator
        }
        Loader {
            id: page
            objectName: "legalPage"
            anchors.top: bar.bottom
            anchors.topMargin: 1
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            // By address, not by type: the web engine's module loads with the first document.
            // Never in a process where the web engine cannot start: starting it there ends the app.
            active: sheet.shown && sheet.loadsPage && sheet.flow.presentedURL.toString() !== ""
                    && WebPageSupport.refusal === ""
            source: active ? Qt.resolvedUrl("LegalWebView.qml") : ""
            onLoaded: item.url = sheet.flow.presentedURL
        }
        // The page that cannot be shown here fails as a page; "Open in browser" still shows it.
        Text {
            objectName: "legalPageRefused"
            anchors.centerIn: page
            width: Math.min(page.width - 48, 520)
            visible: sheet.shown && sheet.flow.presentedURL.toString() !== ""
                     && WebPageSupport.refusal !== ""
            text: WebPageSupport.refusal
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
            color: Theme.secondary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.body
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.ignored: !visible
        }
        Text {
            anchors.centerIn: page
            visible: sheet.shown && sheet.flow.presentedURL.toString() === ""
            text: "This build names no address for this document."
            textFormat: Text.PlainText
            color: Theme.secondary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.body
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.ignored: !visible
        }
    }
}
