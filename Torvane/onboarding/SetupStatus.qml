import QtQuick
import Torvane.Kit

// The status line of a setup page in one of its looks: "error" (the warning row), "failed" (a
// failed check's message with its detail under it), "success" (a green check), "ready" (a green
// check before text in the normal colour, which may carry bold words), "progress" (a small
// spinning indicator, all in the secondary colour), or "" for nothing. An error and a failed
// check carry the "Share feedback" link about what they say.
Item {
    id: statusView

    property string look
    property string text
    property string detail
    // Words of the text drawn in bold.
    property string emphasis
    // The page that places the line ("Onboarding/File.qml") and its line, for the feedback link.
    property string feedbackFileID
    property int feedbackLine: 0

    objectName: "setupStatusLine"
    implicitWidth: shown.item ? shown.item.implicitWidth : 0
    implicitHeight: shown.item ? shown.item.implicitHeight : 0
    width: implicitWidth
    height: implicitHeight

    Loader {
        id: shown
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        sourceComponent: {
            switch (statusView.look) {
            case "error": return errorRow
            case "failed": return failedColumn
            case "success": return successLabel
            case "ready": return readyLabel
            case "progress": return progressLabel
            default: return null
            }
        }
    }
    Component {
        id: errorRow
        SetupErrorRow {
            objectName: "statusError"
            text: statusView.text
            fileID: statusView.feedbackFileID
            line: statusView.feedbackLine
        }
    }
    Component {
        id: successLabel
        SetupStatusLabel {
            objectName: "statusSuccess"
            text: statusView.text
            symbol: "checkmark.circle.fill"
            color: Theme.green
        }
    }
    Component {
        id: readyLabel
        SetupStatusLabel {
            objectName: "statusReady"
            text: statusView.text
            emphasis: statusView.emphasis
            symbol: "checkmark.circle.fill"
            color: Theme.foreground
            symbolColor: Theme.green
        }
    }
    Component {
        id: progressLabel
        SetupStatusLabel {
            objectName: "statusProgress"
            text: statusView.text
            symbol: "progress"
            color: Theme.secondary
        }
    }
    Component {
        id: failedColumn
        Column {
            objectName: "statusFailed"
            spacing: 4
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, 540)
                text: statusView.text
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                color: Theme.errorText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.callout
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                visible: statusView.detail !== ""
                width: Math.min(implicitWidth, 540)
                text: statusView.detail
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                color: Theme.secondary
                font.family: Theme.fontFamily
                font.pixelSize: Theme.caption
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Accessible.ignored: !visible
            }
            FeedbackLink {
                anchors.horizontalCenter: parent.horizontalCenter
                shown: statusView.detail !== "" ? statusView.text + "\n" + statusView.detail : statusView.text
                fileID: statusView.feedbackFileID
                line: statusView.feedbackLine
                label: "Share feedback"
                pixelSize: Theme.caption
            }
        }
    }
}
