import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Settings.Sections
import Torvane.Settings.Versions

// The card's top line: the running version's name, who chose it, and "More": when the
// analytics service last answered and what it assigns, asking it again, and while the user's
// own pick runs, following the service's version.
RowLayout {
    id: header
    required property VersionsPaneModel pane

    objectName: "versionHeader"
    spacing: 8

    Text {
        objectName: "versionsRunningName"
        Layout.fillWidth: true
        text: header.pane.runningName
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.family: Theme.monospaceFamily
        font.pixelSize: Theme.title3
        font.weight: Font.DemiBold
        color: Theme.foreground
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Rectangle {
        objectName: "versionsSourcePill"
        implicitWidth: pill.implicitWidth + 14
        implicitHeight: pill.implicitHeight + 4
        radius: height / 2
        color: Theme.translucentFill
        Text {
            id: pill
            anchors.centerIn: parent
            text: header.pane.pillText
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.caption
            color: Theme.secondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.description: header.pane.pillHelp
        }
        HoverHandler { id: pillHover }
        ToolTip.visible: header.pane.pillHelp !== "" && pillHover.hovered
        ToolTip.text: header.pane.pillHelp
    }
    AbstractButton {
        id: more
        objectName: "versionsHeaderMore"
        text: "More"
        focusPolicy: Qt.NoFocus
        hoverEnabled: true
        implicitWidth: 20
        implicitHeight: 20
        ControlRole.role: Accessible.ButtonMenu
        Accessible.name: text
        Accessible.onPressAction: if (enabled) clicked()
        onClicked: menu.opened ? menu.close() : menu.popup(more, more.width - menu.width, more.height)
        contentItem: SymbolImage {
            name: "ellipsis.circle"
            pointSize: Theme.body
            color: more.hovered ? Theme.foreground : Theme.secondary
        }
        background: Item {}
        HoverHandler { cursorShape: Qt.PointingHandCursor }

        Menu {
            id: menu
            objectName: "versionsHeaderMenu"
            // Qt Quick Controls 6.4 keeps the places of items shown or hidden while the menu was
            // closed; it lays them out anew each time it opens. The service's answer is read as
            // of the opening.
            onAboutToShow: {
                answer.text = header.pane.answerLine()
                contentItem.forceLayout()
            }
            MenuItem {
                id: answer
                objectName: "versionsHeaderAnswer"
                enabled: false
                contentItem: ControlText {}
                Accessible.name: text
            }
            MenuItem {
                objectName: "versionsAskAgain"
                text: "Ask PostHog again"
                contentItem: ControlText {}
                Accessible.name: text
                // An item whose menu changes under its own click leaves the menu open on
                // Qt Quick Controls 6.4: the menu closes first, the work follows.
                onTriggered: {
                    menu.dismiss()
                    Qt.callLater(header.pane.askAgain)
                }
            }
            MenuItem {
                objectName: "versionsFollow"
                visible: header.pane.followLabel !== ""
                height: visible ? implicitHeight : 0
                text: header.pane.followLabel
                enabled: !header.pane.edited
                contentItem: ControlText {}
                Accessible.name: text
                onTriggered: {
                    menu.dismiss()
                    Qt.callLater(header.pane.follow)
                }
            }
        }
    }
}
