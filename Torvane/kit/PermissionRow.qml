import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit

// One row of a thing the app needs: its title and a line about it, then a spinner while a check
// or an action runs, "Granted" once it is there, or a button that runs `request` as the user
// action "PermissionsView.request" through the permissions model. A section whose button reports
// under its own name gives `press` in its place (and then needs no permissions model). The
// permissions' and the browser's settings use it alike.
RowLayout {
    id: row
    required property string title
    required property string description
    property bool isGranted: false
    property bool isLoading: false
    property string actionTitle: "Enable"
    // The button's accessible name: the action and the row's title, unless the action's own
    // words already name what it is for.
    property string actionName: actionTitle + " " + title
    // The permissions model whose analytics the default press reports to.
    property QtObject permissions: null
    property var request: function() {}
    // What the button does.
    property var press: function() { row.permissions.requestAction(row.title, row.request) }

    spacing: 16
    Layout.fillWidth: true
    Layout.topMargin: 4
    Layout.bottomMargin: 4

    ColumnLayout {
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop
        spacing: 4
        Label {
            Layout.fillWidth: true
            text: row.title
            textFormat: Text.PlainText
            font.bold: true
            wrapMode: Text.WordWrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Label {
            Layout.fillWidth: true
            text: row.description
            textFormat: Text.PlainText
            font.pixelSize: 11
            opacity: 0.7
            wrapMode: Text.WordWrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    BusyIndicator {
        objectName: "permissionRowBusy"
        Layout.alignment: Qt.AlignTop
        visible: row.isLoading
        running: visible
        implicitWidth: 20
        implicitHeight: 20
        Accessible.name: "Checking " + row.title
    }
    GrantedMark {
        objectName: "permissionRowGranted"
        Layout.alignment: Qt.AlignTop
        visible: !row.isLoading && row.isGranted
    }
    Button {
        objectName: "permissionRowAction"
        Layout.alignment: Qt.AlignTop
        visible: !row.isLoading && !row.isGranted
        text: row.actionTitle
        contentItem: ControlText {}
        Accessible.name: row.actionName
        // A press over the bus does nothing while the row is disabled, as a click does.
        Accessible.onPressAction: if (enabled) clicked()
        onClicked: row.press()
        HoverHandler { cursorShape: Qt.PointingHandCursor }
    }
}
