import QtQuick
import QtQuick.Controls
import Torvane.Kit
import QtQuick.Layouts
import Torvane.Capture
import Torvane.Permissions

// The sheet that asks for the two capture permissions again, with the permission rows that start
// each grant. Its presenter decides what "Turn On Recording" does; both buttons close it.
Popup {
    id: sheet
    objectName: "recordingPermissionsSheet"
    required property RecordingSheetPresenter presenter
    readonly property bool granted: presenter.permissions ? presenter.permissions.allGranted : false

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 560
    padding: 32
    modal: true
    Overlay.modal: ModalBackdrop {}
    focus: true
    // Escape is "Not Now", which the presenter reports; the sheet never closes on its own.
    closePolicy: Popup.NoAutoClose

    Connections {
        target: sheet.presenter
        function onShowsPermissionsChanged() {
            if (sheet.presenter.showsPermissions)
                sheet.open()
            else
                sheet.close()
        }
    }
    Component.onCompleted: if (presenter.showsPermissions) open()
    onClosed: presenter.showsPermissions = false

    contentItem: ColumnLayout {
        spacing: 16
        focus: true
        Keys.onEscapePressed: sheet.presenter.notNow()
        Keys.onReturnPressed: if (turnOn.enabled) sheet.presenter.turnOnRecording()
        Keys.onEnterPressed: if (turnOn.enabled) sheet.presenter.turnOnRecording()

        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: "Torvane needs access to keep recording."
            textFormat: Text.PlainText
            font.pixelSize: 26
            font.weight: Font.DemiBold
            Accessible.name: text
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: "A permission was turned off in the desktop settings, so recording is off."
            textFormat: Text.PlainText
            font.pixelSize: 17
            opacity: 0.7
            Accessible.name: text
        }
        Loader {
            Layout.fillWidth: true
            active: sheet.presenter.permissions !== null && sheet.opened
            sourceComponent: PermissionsView {
                model: sheet.presenter.permissions
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Button {
                objectName: "notNowButton"
                text: "Not Now"
                Accessible.name: text
                onClicked: sheet.presenter.notNow()
                HoverHandler { cursorShape: Qt.PointingHandCursor }
            }
            Item { Layout.fillWidth: true }
            Button {
                id: turnOn
                objectName: "turnOnRecordingButton"
                text: "Turn On Recording"
                highlighted: true
                enabled: sheet.granted
                Accessible.name: text
                onClicked: sheet.presenter.turnOnRecording()
                HoverHandler { cursorShape: Qt.PointingHandCursor }
            }
        }
    }
}
