import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Permissions
import Torvane.Settings

// The Developer tab: one row for each developer page that exists, each opening its page over
// the tab.
ScrollView {
    id: root
    objectName: "developerPage"
    property QtObject session
    property SettingsHub hub
    contentWidth: availableWidth

    // Each destination's symbol and the line under its title.
    readonly property var faces: ({
        "recording": ["record.circle", "Status and captured observations"],
        "interactions": ["flask", "Try experimental features"],
        "knowledge": ["books.vertical", "The Roruz wiki with its preferences, scratchpad notes and the suggestion list"],
        "generation": ["sparkles", "Generation status, reasoning, and prefill"],
        "versions": ["slider.horizontal.3", "Which version of Torvane this account runs"]
    })
    // The rows' order, which is not the destinations' own.
    readonly property var order: ["recording", "interactions", "knowledge", "generation", "versions"]
    readonly property var destinations: {
        var present = SettingsPages.destinations()
        return order.filter(function(d) { return present.indexOf(d) >= 0 })
    }

    ColumnLayout {
        width: root.availableWidth
        spacing: 20

        SettingsSection {
            objectName: "developerSection"
            Layout.margins: 20

            Repeater {
                model: root.destinations
                delegate: ItemDelegate {
                    id: link
                    required property string modelData
                    objectName: "link_" + modelData
                    Layout.fillWidth: true
                    padding: 4
                    ControlRole.role: Accessible.Button
                    Accessible.name: root.hub.destinationTitle(modelData)
                    Accessible.description: root.faces[modelData][1]
                    Accessible.onPressAction: link.clicked()
                    HoverHandler { cursorShape: Qt.PointingHandCursor }
                    onClicked: root.hub.push(modelData)
                    background: Rectangle {
                        radius: Theme.radiusSmall
                        color: link.hovered ? Theme.control : "transparent"
                    }
                    contentItem: RowLayout {
                        spacing: 10
                        SymbolImage {
                            name: root.faces[link.modelData][0]
                            pointSize: Theme.title3
                            color: Theme.accent
                            Accessible.ignored: true
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Label {
                                text: root.hub.destinationTitle(link.modelData)
                                textFormat: Text.PlainText
                                Accessible.ignored: true
                            }
                            Label {
                                Layout.fillWidth: true
                                text: root.faces[link.modelData][1]
                                textFormat: Text.PlainText
                                wrapMode: Text.WordWrap
                                font.pixelSize: Theme.caption
                                color: Theme.secondary
                                Accessible.ignored: true
                            }
                        }
                        Label {
                            textFormat: Text.PlainText
                            text: "\u203a"
                            color: Theme.tertiary
                            Accessible.ignored: true
                        }
                    }
                }
            }
        }
    }
}
