import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Onboarding

// "Give others time back too" at the bottom of the Time Back page, after a divider: the
// invites left in a sentence (drawn as grey bars of the same words while the link loads), and
// the copy button, which says "Copied" for a moment after a copy. An error replaces the
// sentence and the button.
ColumnLayout {
    id: section

    property QtObject session
    property QtObject hub

    objectName: "giveTimeBackSection"
    Layout.fillWidth: true
    spacing: 18

    InviteLinkModel {
        id: link
        session: section.session
    }
    Component.onCompleted: if (visible) link.load()
    onVisibleChanged: if (visible) link.load()

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: Theme.separator
    }
    Text {
        text: "Give others time back too"
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: Theme.headline
        font.weight: Font.DemiBold
        color: Theme.foreground
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 14
        Rectangle {
            implicitWidth: 42
            implicitHeight: 42
            radius: 10
            color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.16)
            SymbolImage {
                anchors.centerIn: parent
                name: "gift.fill"
                pointSize: Theme.title3
                color: Theme.accent
                Accessible.ignored: true
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 5
            Label {
                text: "Your invite link"
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.headline
                font.weight: Font.DemiBold
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            InlineError {
                objectName: "giveTimeBackError"
                Layout.fillWidth: true
                visible: link.error !== ""
                text: link.error
                style: Theme.caption
                fontSize: Theme.callout
                canRetry: true
        fileID: "Onboarding/GiveTimeBackSection.qml"
                line: 77
                onRetry: link.load()
            }
            Label {
                objectName: "giveTimeBackDetail"
                Layout.fillWidth: true
                visible: link.error === ""
                text: link.hasInvite && link.remaining === 0
                      ? "You\u2019ve given away all your invites." : link.countSentence
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                // Redacted while loading: grey bars where the words will be.
                color: link.hasInvite ? Theme.secondary : "transparent"
                font.family: Theme.fontFamily
                font.pixelSize: Theme.callout
                Accessible.role: Accessible.StaticText
                Accessible.name: link.hasInvite ? text : "Loading your invite link"
                Row {
                    visible: !link.hasInvite
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: redaction.advanceWidth(" ")
                    Repeater {
                        model: link.countSentence.split(" ")
                        Rectangle {
                            required property string modelData
                            width: redaction.advanceWidth(modelData)
                            height: redaction.xHeight + 3
                            radius: 3
                            color: Theme.separator
                        }
                    }
                }
                FontMetrics {
                    id: redaction
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.callout
                }
            }
        }
        Button {
            id: copyButton
            objectName: "giveTimeBackCopy"
            visible: link.error === ""
            enabled: link.hasInvite && link.remaining > 0
            font.family: Theme.fontFamily
            font.pixelSize: Theme.body
            padding: 8
            leftPadding: 14
            rightPadding: 14
            text: link.copied ? "Copied" : "Copy Link"
            ToolTip.visible: hovered
            ToolTip.text: "Copy your invite link"
            Accessible.name: text
            onClicked: link.copyShowingCopied("GiveTimeBackSection.copy_link")
            HoverHandler { cursorShape: Qt.PointingHandCursor }
            // Both labels always take part, so the button keeps the wider one's width.
            contentItem: Item {
                implicitWidth: Math.max(copyLabel.implicitWidth, copiedLabel.implicitWidth)
                implicitHeight: copyLabel.implicitHeight
                Row {
                    id: copyLabel
                    anchors.centerIn: parent
                    spacing: 5
                    opacity: link.copied ? 0 : 1
                    SymbolImage { name: "link"; pointSize: Theme.body; color: copyButton.enabled ? Theme.foreground : Theme.tertiary; anchors.verticalCenter: parent.verticalCenter; Accessible.ignored: true }
                    Text { text: "Copy Link"; textFormat: Text.PlainText; font: copyButton.font; color: copyButton.enabled ? Theme.foreground : Theme.tertiary; Accessible.ignored: true }
                }
                Row {
                    id: copiedLabel
                    anchors.centerIn: parent
                    spacing: 5
                    opacity: link.copied ? 1 : 0
                    SymbolImage { name: "checkmark"; pointSize: Theme.body; color: Theme.foreground; anchors.verticalCenter: parent.verticalCenter; Accessible.ignored: true }
                    Text { text: "Copied"; textFormat: Text.PlainText; font: copyButton.font; color: Theme.foreground; Accessible.ignored: true }
                }
            }
        }
    }
}
