import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Runs

// The Chrome section of the access settings: the extension's row (installed, busy, or the
// install button), the connection's status while the extension is installed, and the
// connection's error. It refreshes the browser model once when it comes on screen.
ColumnLayout {
    id: panel
    objectName: "browserSetupView"
    required property BrowserModel model
    readonly property BrowserSetupState setup: setupState
    spacing: 8
    enabled: !setupState.busy

    BrowserSetupState {
        id: setupState
        model: panel.model
    }
    Component.onCompleted: setupState.appeared()

    RowLayout {
        Layout.fillWidth: true
        spacing: 10
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                text: "Chrome extension"
                textFormat: Text.PlainText
                font.weight: Font.DemiBold
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Label {
                Layout.fillWidth: true
                text: "Install Torvane Browser to let Torvane help you with tasks on the web."
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                font.pixelSize: 11
                opacity: 0.7
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        BusyIndicator {
            objectName: "browserSetupBusy"
            visible: setupState.busy
            running: visible
            implicitWidth: 20
            implicitHeight: 20
            Accessible.name: "Working"
        }
        Label {
            objectName: "browserSetupGranted"
            visible: !setupState.busy && setupState.granted
            text: "\u2714 Granted"
            textFormat: Text.PlainText
            color: "#34c759"
            Accessible.role: Accessible.StaticText
            Accessible.name: "Granted"
        }
        Button {
            objectName: "installChromeExtension"
            visible: !setupState.busy && !setupState.granted
            text: "Install Chrome extension"
            Accessible.name: text
            Accessible.onPressAction: if (enabled) clicked()
            HoverHandler { cursorShape: Qt.PointingHandCursor }
            onClicked: setupState.install()
        }
    }

    Label {
        objectName: "browserSetupStatus"
        Layout.fillWidth: true
        visible: setupState.showsStatus
        text: setupState.status
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        font.pixelSize: 11
        opacity: 0.7
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    InlineError {
        objectName: "browserSetupError"
        Layout.fillWidth: true
        visible: setupState.error !== ""
        text: setupState.error
        style: Theme.caption
        fileID: "Runs/BrowserSetupView.qml"
        line: 89
    }
}
