import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Shell
import Torvane.Kit

// The start-up failure: what went wrong, a way to start again, and "Share feedback" about it.
Item {
    id: root
    required property AppShell shell

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(420, root.width - 80)
        spacing: 10

        Label {
            textFormat: Text.PlainText
            Layout.alignment: Qt.AlignHCenter
            text: "⚠"
            font.pixelSize: 40
            color: Theme.secondary
            Accessible.ignored: true
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: "Torvane couldn’t start"
            textFormat: Text.PlainText
            font.pixelSize: Theme.largeTitle
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
            Accessible.name: text
        }
        Label {
            objectName: "failureDetail"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: root.shell.failureDetail
            textFormat: Text.PlainText
            font.pixelSize: Theme.title2
            color: Theme.secondary
            wrapMode: Text.Wrap
            Accessible.name: text
        }
        Button {
            objectName: "tryAgain"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 10
            text: "Try Again"
            Accessible.name: text
            onClicked: root.shell.tryAgain()
        }
        FeedbackLink {
            Layout.alignment: Qt.AlignHCenter
            shown: "Torvane couldn’t start. " + root.shell.failureDetail
            fileID: "Shell/StartupFailureView.qml"
            line: 54
        }
    }
}
