import QtQuick
import Torvane.Kit
import Torvane.Onboarding

// The one layout of every setup step: the step's demo scene, a one-line caption, the heading
// (with the product's lock before it on the privacy page), a two-line detail, a flexible space
// whose bottom carries the status line, and the button row, in that order. The caption and the
// detail keep their lines' height whatever they hold, and the status line takes no room, so
// nothing moves when a caption is missing, a detail is short or the status changes. The
// privacy link lies over the trailing end of the button row and never pushes the main button
// off centre. Texts are shown as given, never as markup.
Item {
    id: page

    property string title
    // The product's lock before the heading (the privacy page).
    property bool showsLock: false
    property string detail
    // The definitions of the bracketed terms of `detail`, in order; with none the detail is
    // plain text.
    property var detailDefinitions: null
    property string caption
    // Whether the page offers the privacy link ("Have questions about privacy?").
    property bool offersPrivacy: false
    // The step's scene (none: the slot stays empty), its status line and its button row.
    property Component demo: null
    property Component status: null
    property Component buttons: null
    // A link of the step's own at the trailing end of the button row (a SetupCornerLink).
    property Component cornerLink: null
    property SetupSpacing spacing: SetupSpacing {}
    // Reports the privacy link's choice as the setup's user action.
    property QtObject session: null

    signal privacyRequested()

    SetupActions {
        id: actions
        session: page.session
    }

    Item {
        id: column
        anchors.fill: parent
        anchors.leftMargin: page.spacing.sideInset
        anchors.rightMargin: page.spacing.sideInset
        anchors.bottomMargin: page.spacing.bottom

        Loader {
            id: demoSlot
            objectName: "setupDemo"
            anchors.horizontalCenter: parent.horizontalCenter
            y: page.spacing.top
            sourceComponent: page.demo
        }
        Text {
            id: captionText
            objectName: "setupCaption"
            anchors.horizontalCenter: parent.horizontalCenter
            y: demoSlot.y + demoSlot.height + page.spacing.demoToCaption
            width: Math.min(implicitWidth, column.width)
            // One line's height, reserved also without a caption.
            height: captionMetrics.height
            text: page.caption
            textFormat: Text.PlainText
            maximumLineCount: 1
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignHCenter
            color: Theme.secondary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.title3
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.ignored: text === ""
            FontMetrics {
                id: captionMetrics
                font: captionText.font
            }
        }
        Item {
            id: heading
            objectName: "setupHeading"
            anchors.horizontalCenter: parent.horizontalCenter
            y: captionText.y + captionText.height + page.spacing.captionToTitle
            width: (lock.visible ? lock.width + 8 : 0) + headingText.width
            height: Math.max(headingText.height,
                             lock.visible ? lock.height - lock.baselineOffset + headingText.baselineOffset : 0)
            TorvaneLock {
                id: lock
                objectName: "setupLock"
                visible: page.showsLock
                // Stands on the heading's baseline, as tall as its capitals.
                capHeight: headingMetrics.tightBoundingRect("H").height
                y: headingText.baselineOffset - baselineOffset
            }
            Text {
                id: headingText
                x: lock.visible ? lock.width + 8 : 0
                width: Math.min(implicitWidth, column.width - x)
                text: page.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                color: Theme.foreground
                font.family: Theme.fontFamily
                font.pixelSize: Theme.largeTitle
                font.weight: Font.DemiBold
                Accessible.role: Accessible.Heading
                Accessible.name: text
                FontMetrics {
                    id: headingMetrics
                    font: headingText.font
                }
            }
        }
        Item {
            id: detailArea
            objectName: "setupDetail"
            anchors.horizontalCenter: parent.horizontalCenter
            y: heading.y + heading.height + page.spacing.titleToSubtitle
            width: Math.min(600, column.width)
            // Two lines, whatever the detail holds.
            height: 2 * detailMetrics.lineSpacing
            FontMetrics {
                id: detailMetrics
                font.family: Theme.fontFamily
                font.pixelSize: Theme.title2
            }
            Text {
                id: plainDetail
                visible: !page.detailDefinitions
                width: parent.width
                text: page.detail
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignHCenter
                color: Theme.foreground
                font.family: Theme.fontFamily
                font.pixelSize: Theme.title2
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Accessible.ignored: !visible
            }
            HoverTermsText {
                visible: !!page.detailDefinitions
                width: parent.width
                markup: page.detailDefinitions ? page.detail : ""
                definitions: page.detailDefinitions ? page.detailDefinitions : []
                pixelSize: Theme.title2
            }
        }
        Item {
            id: buttonRow
            objectName: "setupButtonRow"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: buttonSlot.height
            Loader {
                id: buttonSlot
                anchors.horizontalCenter: parent.horizontalCenter
                sourceComponent: page.buttons
            }
            Loader {
                anchors.fill: parent
                sourceComponent: page.cornerLink
            }
            SetupCornerLink {
                objectName: "privacyLink"
                visible: page.offersPrivacy
                setupSpacing: page.spacing
                text: "Have questions about privacy?"
                symbol: "lock.shield"
                onClicked: actions.act("SetupPage.privacy_questions", {},
                                       function() { page.privacyRequested() })
            }
        }
        // The status line takes no room: it lies over the space above the button row.
        Loader {
            id: statusSlot
            objectName: "setupStatus"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: buttonRow.top
            anchors.bottomMargin: page.spacing.statusToButton
            sourceComponent: page.status
        }
    }
}
