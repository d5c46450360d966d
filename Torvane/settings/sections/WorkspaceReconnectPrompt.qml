import QtQuick
import QtQuick.Controls
import Torvane.Settings.Sections

// Asks the user to reconnect Google Workspace when its access expired: wraps the Home window's
// content and raises a modal sheet whenever the connection becomes "reconnect_required" (or is
// so when shown); it closes by itself when the state leaves it, or on "Not Now", after which it
// comes back only when the state leaves and returns.
Item {
    id: prompt
    required property WorkspaceSettingsModel model
    default property alias content: holder.data
    property bool isPresented: false
    signal feedbackRequested(string shown, string source)

    // The sheet is made when it is first raised and then kept: most Homes never show it.
    readonly property Popup sheet: sheetSlot.item

    Component.onCompleted: isPresented = model.reconnectRequired
    Connections {
        target: prompt.model
        function onReconnectRequiredChanged() { prompt.isPresented = prompt.model.reconnectRequired }
    }
    onIsPresentedChanged: {
        // Named by its file, the sheet's type is read when it is first raised too.
        if (isPresented && !sheet)
            sheetSlot.setSource("WorkspaceReconnectSheet.qml", {prompt: prompt})
        if (sheet)
            isPresented ? sheet.open() : sheet.close()
    }

    Item {
        id: holder
        anchors.fill: parent
    }

    Loader {
        id: sheetSlot
    }
}
