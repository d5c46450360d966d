import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Capture
import Torvane.Permissions

// The Home window's notice while observation is off (paused or stopped); it takes no space
// while the recorder records or its state is not known yet.
Item {
    id: banner
    required property RecordingModel model
    required property PermissionsModel permissions
    readonly property PausedBannerState state: bannerState
    visible: model.isPaused
    implicitWidth: visible ? notice.implicitWidth : 0
    implicitHeight: visible ? notice.implicitHeight + 10 : 0

    PausedBannerState {
        id: bannerState
        model: banner.model
        permissions: banner.permissions
    }

    Pane {
        id: notice
        objectName: "pausedNotice"
        y: 10
        leftPadding: 16
        rightPadding: 16
        topPadding: 9
        bottomPadding: 9
        background: Rectangle {
            radius: height / 2
            color: palette.base
            opacity: 0.9
        }
        RowLayout {
            spacing: 12
            Label {
                text: "Torvane is paused"
                textFormat: Text.PlainText
                Accessible.name: text
            }
            Button {
                objectName: "resumeButton"
                text: "Resume"
                flat: true
                enabled: !banner.model.isLoading
                Accessible.name: text
                HoverHandler { cursorShape: Qt.PointingHandCursor }
                onClicked: bannerState.pressResume()
            }
        }
    }

    RecordingPermissionsSheet {
        presenter: bannerState
    }
}
