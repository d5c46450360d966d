import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Permissions

// One row of a thing the app needs: its title and a line about it, then a spinner while a check
// or an action runs, "Granted" once it is there, or a button that runs `request` as the user
// action "PermissionsView.request". A section whose button reports under its own name gives
// `press` in its place.
RowLayout {
    id: row
    required property string title
    required property string description
    property bool isGranted: false
    property bool isLoading: false
    property string actionTitle: "Enable"
    // The permissions model whose analytics the button reports to.
    required property PermissionsModel permissions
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
        Layout.alignment: Qt.AlignTop
        visible: !row.isLoading && row.isGranted
    }
    Button {
        objectName: "permissionRowAction"
        Layout.alignment: Qt.AlignTop
        visible: !row.isLoading && !row.isGranted
        text: row.actionTitle
        contentItem: ControlText {}
        Accessible.name: text + " " + row.title
        Accessible.onPressAction: clicked()
        onClicked: row.press()
        HoverHandler { cursorShape: Qt.PointingHandCursor }
    }
}
