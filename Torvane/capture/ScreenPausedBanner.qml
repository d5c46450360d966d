import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Capture
import Torvane.Permissions

// The Home window's notice while observation is off (paused or stopped): the face asleep, the
// words and "Resume", in the Home's notice capsule centred 10 points under the top of the log.
// It takes no space while the recorder records or its state is not known yet. The text follows
// the Home's zoom; the permissions sheet does not.
Item {
    id: banner
    required property RecordingModel model
    required property PermissionsModel permissions
    property real zoom: 1
    readonly property PausedBannerState state: bannerState
    visible: model.isPaused
    implicitWidth: visible ? notice.implicitWidth : 0
    implicitHeight: visible ? notice.implicitHeight + 10 : 0

    PausedBannerState {
        id: bannerState
        model: banner.model
        permissions: banner.permissions
    }

    HomeNotice {
        id: notice
        objectName: "pausedNotice"
        y: 10
        anchors.horizontalCenter: parent.horizontalCenter
        TorvaneFace {
            Layout.alignment: Qt.AlignBaseline
            asleep: true
            pointSize: Theme.body * banner.zoom
            color: Theme.secondary
        }
        Label {
            Layout.alignment: Qt.AlignBaseline
            text: "Torvane is paused"
            textFormat: Text.PlainText
            color: Theme.foreground
            font.family: Theme.fontFamily
            font.pixelSize: Theme.body * banner.zoom
            Accessible.name: text
        }
        Button {
            objectName: "resumeButton"
            Layout.alignment: Qt.AlignBaseline
            text: "Resume"
            flat: true
            enabled: !banner.model.isLoading
            font.family: Theme.fontFamily
            font.pixelSize: Theme.headline * banner.zoom
            font.weight: Font.DemiBold
            contentItem: ControlText {
                color: Theme.accent
                opacity: parent.enabled ? 1 : 0.5
            }
            background: Item {}
            padding: 0
            Accessible.name: text
            HoverHandler { cursorShape: Qt.PointingHandCursor }
            onClicked: bannerState.pressResume()
        }
    }

    // Made when "Resume" first asks for the permissions.
    RecordingPermissionsSheetSlot {
        presenter: bannerState
    }
}
