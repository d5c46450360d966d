import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Settings.Sections

// How much time the agent's finished work saved, and a few ideas for spending it: a pure view
// of the minutes, the runs that saved them and the runtime's ideas.
ColumnLayout {
    id: view
    property int minutes: 0
    property int runs: 0
    // [{"title", "detail", "symbol"}, …] in the runtime's order.
    property var ideas: []
    readonly property var pairs: TimeBackText.pairs(minutes)

    objectName: "time-back-summary"
    spacing: 18

    Text {
        text: "What would you do <i>torvane?</i>"
        textFormat: Text.StyledText
        font.family: Theme.fontFamily
        font.pixelSize: Theme.body
        font.weight: Font.DemiBold
        color: Theme.foreground
        Accessible.role: Accessible.Heading
        Accessible.name: "What would you do torvane?"
    }
    ColumnLayout {
        objectName: "timeBackTotal"
        visible: view.minutes >= 1
        spacing: 7
        Flow {
            objectName: "timeBackFigure"
            Layout.fillWidth: true
            Accessible.role: Accessible.StaticText
            Accessible.name: view.pairs.map(p => p.number + " " + p.unit).join(" ") + " saved"
            Accessible.description: TimeBackText.savedHelp(view.minutes)
            ToolTip.visible: figureHover.hovered
            ToolTip.text: TimeBackText.savedHelp(view.minutes)
            HoverHandler { id: figureHover }
            Repeater {
                model: view.pairs
                Row {
                    required property var modelData
                    required property int index
                    Label {
                        textFormat: Text.PlainText
                        text: modelData.number
                        font.family: Theme.fontFamily
                        font.pixelSize: 36
                        font.weight: Font.Medium
                        color: Theme.foreground
                        Accessible.ignored: true
                    }
                    Label {
                        anchors.baseline: parent.children[0].baseline
                        text: "\u00a0" + modelData.unit
                              + (index === view.pairs.length - 1 ? "\u00a0saved" : "  ")
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: 20
                        font.weight: Font.Medium
                        color: Theme.secondary
                        Accessible.ignored: true
                    }
                }
            }
        }
        Label {
            objectName: "timeBackRuns"
            text: TimeBackText.runsLine(view.runs)
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.caption
            color: Theme.secondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    ColumnLayout {
        objectName: "timeBackIdeas"
        visible: view.minutes >= 1 && view.ideas.length > 0
        Layout.fillWidth: true
        spacing: 18
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.separator
        }
        Text {
            textFormat: Text.PlainText
            text: "A few ways to spend it"
            font.family: Theme.fontFamily
            font.pixelSize: Theme.headline
            font.weight: Font.DemiBold
            color: Theme.foreground
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Repeater {
            model: view.ideas
            RowLayout {
                required property var modelData
                objectName: "idea:" + modelData.title
                Layout.fillWidth: true
                spacing: 14
                Rectangle {
                    Layout.alignment: Qt.AlignTop
                    implicitWidth: 42
                    implicitHeight: 42
                    radius: 10
                    color: Theme.controlBackground
                    SymbolImage {
                        objectName: "ideaSymbol"
                        anchors.centerIn: parent
                        name: TimeBackText.symbol(modelData.symbol)
                        pointSize: Theme.title3
                        color: Theme.secondary
                        Accessible.ignored: true
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 5
                    Label {
                        Layout.fillWidth: true
                        text: modelData.title
                        textFormat: Text.PlainText
                        wrapMode: Text.WordWrap
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.headline
                        font.weight: Font.DemiBold
                        color: Theme.foreground
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    Label {
                        Layout.fillWidth: true
                        text: modelData.detail
                        textFormat: Text.PlainText
                        wrapMode: Text.WordWrap
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.callout
                        color: Theme.secondary
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
            }
        }
    }
}
