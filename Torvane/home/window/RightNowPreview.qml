import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Chat
import Torvane.Home

// The right-now card: one just-in-time suggestion in the chat pane, in place of a thread. The
// sender line with the save, run and dismiss icons, the suggestion's title and message, the
// watcher's error, and a reply composer that takes files, also dropped anywhere on the card.
// Everything it does goes through its state (RightNowPreviewState); the pane makes a new card
// for each suggestion, so a draft never carries over to another one.
Item {
    id: card

    property var model: null
    property string suggestionID
    property real zoom: 1
    readonly property alias cardState: preview
    readonly property alias composer: composer
    // The composer's row measured up from the card's bottom, for the zoom badge of a pane shown
    // alone.
    readonly property var footerSpan: ({ "lower": 8, "upper": 8 + composer.height })

    // One group on the accessibility bus, named by the suggestion, so that its controls are told
    // apart from the log's icons of the same names.
    Accessible.role: Accessible.Grouping
    Accessible.name: preview.title

    RightNowPreviewState {
        id: preview
        model: card.model
        suggestionID: card.suggestionID
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ScrollView {
            id: scroll
            objectName: "rightNowScroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            ScrollBar.vertical.policy: ScrollBar.AsNeeded
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
            clip: true

            Item {
                width: scroll.availableWidth
                implicitHeight: block.implicitHeight + 6

                Column {
                    id: block
                    objectName: "rightNowMessageBlock"
                    x: 18
                    y: 6
                    width: parent.width - 36
                    spacing: 0

                    Item {
                        width: parent.width
                        implicitHeight: body.implicitHeight + 8 + 15

                        // The Home log's leading icon: 20 × zoom wide, on the first line.
                        SymbolImage {
                            x: 12 + (20 * card.zoom - width) / 2
                            y: 8 + (sender.height - height) / 2
                            name: "circle"
                            pointSize: Theme.body * card.zoom
                            color: Theme.foreground
                        }

                        Column {
                            id: body
                            x: 12 + 20 * card.zoom + 8
                            y: 8
                            width: parent.width - x - 12
                            spacing: 10

                            Item {
                                width: parent.width
                                height: Math.max(sender.implicitHeight, icons.implicitHeight)

                                Text {
                                    id: sender
                                    text: "Torvane"
                                    textFormat: Text.PlainText
                                    color: Theme.foreground
                                    font: HomeFonts.font("headline", card.zoom)
                                    Accessible.role: Accessible.StaticText
                                    Accessible.name: text
                                }
                                Row {
                                    id: icons
                                    objectName: "rightNowIcons"
                                    anchors.right: parent.right
                                    anchors.verticalCenter: sender.verticalCenter
                                    spacing: 12
                                    enabled: !preview.engaging

                                    HomeLogActionIcon {
                                        objectName: "rightNowSave"
                                        symbol: "bookmark"
                                        tooltip: "Save for later"
                                        text: "Save for later"
                                        zoom: card.zoom
                                        onClicked: preview.save()
                                    }
                                    HomeLogActionIcon {
                                        objectName: "rightNowRun"
                                        symbol: "checkmark"
                                        tooltip: "Run suggestion"
                                        text: "Run suggestion"
                                        zoom: card.zoom
                                        onClicked: preview.run()
                                    }
                                    HomeLogActionIcon {
                                        objectName: "rightNowDismiss"
                                        symbol: "xmark"
                                        tooltip: "Dismiss"
                                        text: "Dismiss suggestion"
                                        zoom: card.zoom
                                        onClicked: preview.dismiss()
                                    }
                                }
                            }

                            Text {
                                objectName: "rightNowTitle"
                                width: parent.width
                                bottomPadding: 6
                                text: preview.title
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                color: Theme.foreground
                                font: HomeFonts.font("headline", card.zoom)
                                Accessible.role: Accessible.Heading
                                Accessible.name: text
                            }

                            HomeMessageText {
                                objectName: "rightNowMessage"
                                width: parent.width
                                markdown: preview.message
                                zoom: card.zoom
                                font: HomeFonts.font("body", card.zoom)
                            }
                        }
                    }

                    Rectangle {
                        objectName: "rightNowDivider"
                        width: parent.width
                        height: 1
                        color: Theme.separator
                    }
                }
            }
        }

        // The watcher's error: a refused engagement, until the next one starts.
        InlineError {
            objectName: "rightNowError"
            visible: preview.error !== ""
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 8
            text: preview.error
            style: Theme.caption
            fileID: "Home/RightNowPreview.qml"
            line: 159
        }

        ChatComposer {
            id: composer
            objectName: "rightNowComposer"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 8
            Layout.bottomMargin: 8
            placeholder: "Reply in chat\u2026"
            actionLabel: "Send message"
            controlId: "send_message"
            surface: "right_now"
            isSending: preview.engaging
            allowsEmpty: false
            locked: false
            chats: preview.chats
            attachments: preview.attachments
            drop: preview.drop
            zoom: card.zoom
            onTextChanged: if (preview.draft !== text) preview.draft = text
            onSend: preview.send()
        }
    }

    // Files dropped anywhere on the card become files of the reply.
    ComposerDropZone {
        objectName: "rightNowDropZone"
        anchors.fill: parent
        drop: preview.drop
        reduceMotion: MotionPreference.reduceMotion
    }
}
