import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Settings.Sections

// The phone section of the Account tab: pair a phone by QR code or by texting a code, confirm
// the phone that texted, cancel, or disconnect a paired phone. Shown only while the runtime
// names a number to text; disabled as a whole while a call runs.
SectionFrame {
    id: section
    required property PhonePairing phone
    signal feedbackRequested(string shown, string source)
    readonly property string state: phone.state

    visible: phone.available
    enabled: !phone.isLoading
    title: "Phone"
    anchor: "phone"
    footer: phone.footer

    SectionButton {
        objectName: "phoneConnectButton"
        visible: section.state === "off"
        text: "Connect phone"
        onClicked: section.phone.press("connect")
    }
    ColumnLayout {
        visible: section.state === "pairing"
        Layout.fillWidth: true
        spacing: Theme.spacing
        RowLayout {
            Layout.fillWidth: true
            spacing: 16
            PhonePairingQRCode {
                id: code
                objectName: "phoneQRCode"
                Layout.alignment: Qt.AlignTop
                // An expired code's message would link nothing.
                visible: section.state === "pairing" && hasCode && !section.phone.expired
                message: section.phone.pairingLink
                implicitWidth: 132
                implicitHeight: 132
                Accessible.role: Accessible.Graphic
                Accessible.name: "QR code that opens the pairing text in Messages"
            }
            // A column, not a layout: it places the code under the instruction again once the
            // instruction has wrapped to the width the row gave it.
            Column {
                id: pairingTexts
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                spacing: 6
                Label {
                    objectName: "phoneInstruction"
                    width: pairingTexts.width
                    wrapMode: Text.WordWrap
                    text: section.phone.instruction
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.body
                    color: Theme.foreground
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                TextEdit {
                    objectName: "phoneCode"
                    opacity: section.phone.expired ? 0.45 : 1
                    font.strikeout: section.phone.expired
                    text: section.phone.codeLine
                    textFormat: TextEdit.PlainText
                    readOnly: true
                    selectByMouse: true
                    font.family: Theme.monospaceFamily
                    font.pixelSize: Theme.title3
                    font.weight: Font.DemiBold
                    color: Theme.foreground
                    selectionColor: Theme.accent
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Label {
                    objectName: "phoneCodeExpired"
                    visible: section.phone.expired
                    width: pairingTexts.width
                    wrapMode: Text.WordWrap
                    text: section.phone.expiredText
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.body
                    color: Theme.orange
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
        SectionButton {
            objectName: "phonePairingCancelButton"
            text: "Cancel"
            onClicked: section.phone.press("cancel")
        }
    }
    ColumnLayout {
        visible: section.state === "confirm" || section.state === "connecting"
        Layout.fillWidth: true
        spacing: Theme.spacing
        RowLayout {
            Layout.fillWidth: true
            Label {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: "Texted from"
                font.family: Theme.fontFamily
                font.pixelSize: Theme.body
                color: Theme.foreground
            }
            Label {
                objectName: "phoneTextedFrom"
                text: section.phone.handle
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.body
                color: Theme.secondary
                Accessible.role: Accessible.StaticText
                Accessible.name: "Texted from " + text
            }
        }
        RowLayout {
            SectionButton {
                objectName: "phoneConfirmButton"
                text: "Connect"
                prominent: true
                onClicked: section.phone.press("confirm")
            }
            SectionButton {
                objectName: "phoneConfirmCancelButton"
                text: "Cancel"
                onClicked: section.phone.press("cancel")
            }
        }
    }
    ColumnLayout {
        visible: section.state === "paired"
        Layout.fillWidth: true
        spacing: Theme.spacing
        RowLayout {
            Layout.fillWidth: true
            Label {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: "Phone"
                font.family: Theme.fontFamily
                font.pixelSize: Theme.body
                color: Theme.foreground
            }
            Label {
                objectName: "phonePaired"
                text: section.phone.handle
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.body
                color: Theme.secondary
                Accessible.role: Accessible.StaticText
                Accessible.name: "Phone " + text
            }
        }
        SectionButton {
            objectName: "phoneDisconnectButton"
            text: section.phone.isLoading ? "Disconnecting…" : "Disconnect"
            destructive: true
            onClicked: section.phone.press("disconnect")
        }
    }
    InlineError {
        objectName: "phoneError"
        Layout.fillWidth: true
        visible: section.phone.errorMessage !== ""
        text: section.phone.errorMessage
        fileID: "Settings/PhoneSection.qml"
        line: 162
        onFeedbackRequested: (shown, source) => section.feedbackRequested(shown, source)
    }
}
