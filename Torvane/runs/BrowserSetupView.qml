import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Runs

// The Chrome section of the access settings: the extension's permission row (installed, busy,
// or the install button), the connection's status while the extension is installed, and the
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

    // The extension's row: the spinner while a call runs, "Granted" once installed, else the
    // install button, reported as the permission rows' request.
    PermissionRow {
        objectName: "browserExtensionRow"
        title: "Chrome extension"
        description: "Install Torvane Browser to let Torvane help you with tasks on the web."
        isGranted: setupState.granted
        isLoading: setupState.busy
        actionTitle: "Install Chrome extension"
        actionName: actionTitle
        press: function() { setupState.install() }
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
