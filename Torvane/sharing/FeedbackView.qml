import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Sharing

// The feedback form for the store's current request: what happened or what the user thinks, a
// category, whether the task worked (for a chat), what the report carries (the text the user saw,
// the chat or message they may leave out), then Send; afterwards a short thanks with Done. It is
// 440 points wide and as tall as its rows; the window takes its size from it.
Item {
    id: view

    property FeedbackRequests store: FeedbackRequests
    readonly property alias form: form

    // The window closes (Done, Cancel).
    signal closeRequested()

    implicitWidth: 440
    implicitHeight: column.implicitHeight + 48

    FeedbackForm {
        id: form
        store: view.store
    }
    Component.onCompleted: form.appeared()

    Shortcut {
        sequences: ["Ctrl+Return", "Ctrl+Enter"]
        enabled: !form.sent && form.canSend
        onActivated: send.clicked()
    }
    // Escape cancels the form, or closes the thanks once it is sent.
    Shortcut {
        sequence: "Escape"
        onActivated: form.sent ? done.clicked() : cancel.clicked()
    }
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: form.sent
        onActivated: done.clicked()
    }

    ColumnLayout {
        id: column
        x: 24
        y: 24
        width: 392
        spacing: 16

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Text {
                objectName: "feedbackTitle"
                Layout.fillWidth: true
                text: form.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: Theme.largeTitle
                font.weight: Font.DemiBold
                color: Theme.foreground
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Label {
                visible: form.isAboutProblem && !form.sent
                Layout.fillWidth: true
                text: "Tell us what happened, so we can fix it."
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.secondary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }

        Label {
            objectName: "feedbackUnavailable"
            visible: !form.available
            Layout.fillWidth: true
            text: "Feedback is unavailable in this build."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Button {
            id: done
            objectName: "feedbackDone"
            visible: form.sent
            text: "Done"
            highlighted: true
            Accessible.name: text
            Accessible.onPressAction: clicked()
            onClicked: {
                form.done()
                view.closeRequested()
            }
        }

        ColumnLayout {
            visible: !form.sent && form.shown.length > 0
            Layout.fillWidth: true
            spacing: 4
            Label {
                text: "What you saw"
                textFormat: Text.PlainText
                color: Theme.secondary
                font.pixelSize: Theme.caption
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            FeedbackQuote {
                objectName: "feedbackShown"
                Layout.fillWidth: true
                text: form.shown
                accessibleName: "What you saw"
            }
        }

        // Made only for a request with an attachment.
        Loader {
            active: form.attachmentKind.length > 0
            visible: !form.sent && active
            Layout.fillWidth: true
            sourceComponent: ColumnLayout {
                spacing: 6
                CheckBox {
                    objectName: "includeAttachment"
                    text: form.attachmentLabel
                    contentItem: ControlText {}
                    checked: form.includesAttachment
                    padding: 0
                    Accessible.name: text
                    Accessible.onPressAction: toggle()
                    // Toggled over the accessibility bus without `toggled`: follow the value.
                    onCheckedChanged: form.includesAttachment = checked
                }
                FeedbackQuote {
                    objectName: "feedbackAttachment"
                    Layout.fillWidth: true
                    text: form.attachmentText
                    accessibleName: form.attachmentLabel
                    opacity: form.includesAttachment ? 1 : 0.4
                }
            }
        }

        FeedbackPicker {
            objectName: "feedbackCategory"
            visible: !form.sent
            Layout.fillWidth: true
            label: "Category"
            rows: form.categories
            value: form.category
            onPicked: (value) => form.category = value
        }

        FeedbackPicker {
            objectName: "feedbackOutcome"
            visible: !form.sent && form.hasChat
            Layout.fillWidth: true
            label: "Did this task work?"
            rows: form.outcomes
            value: form.outcome
            onPicked: (value) => form.outcome = value
        }

        FeedbackTextBox {
            id: box
            objectName: "feedbackTextBox"
            visible: !form.sent
            Layout.fillWidth: true
            placeholder: form.placeholder
            text: form.text
            onTextChanged: form.text = text
        }

        Label {
            objectName: "feedbackLength"
            visible: !form.sent && form.lengthNote.length > 0
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignRight
            text: form.lengthNote
            textFormat: Text.PlainText
            color: Theme.secondary
            font.pixelSize: Theme.caption
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Label {
            objectName: "feedbackDisclosure"
            visible: !form.sent
            Layout.fillWidth: true
            text: form.disclosure
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.secondary
            font.pixelSize: Theme.caption
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        RowLayout {
            visible: !form.sent
            Layout.fillWidth: true
            Button {
                id: cancel
                objectName: "feedbackCancel"
                text: "Cancel"
                Accessible.name: text
                Accessible.onPressAction: clicked()
                onClicked: {
                    form.cancel()
                    view.closeRequested()
                }
            }
            Item { Layout.fillWidth: true }
            Button {
                id: send
                objectName: "feedbackSend"
                text: "Send"
                highlighted: true
                enabled: form.canSend
                Accessible.name: text
                Accessible.onPressAction: if (enabled) clicked()
                onClicked: form.send()
                ToolTip.visible: hovered
                ToolTip.text: "Send (Ctrl+Return)"
            }
        }
    }
}
