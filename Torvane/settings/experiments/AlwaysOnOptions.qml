import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Settings.Experiments

// The always-on section's body: the reasoning and style of the app's own asks, the marks'
// tuning behind "More settings" (closed each time the section opens) with the swipe test pad,
// and what the just-in-time model is doing now.
ColumnLayout {
    id: options
    required property InteractionPlayground model
    readonly property var ambient: model.ambient
    // Closed each time the section opens: the options are made anew.
    readonly property alias showsMore: moreDisclosure.expanded
    readonly property bool showsWeight: ["underline", "squiggle", "marginBar", "dot"]
                                        .indexOf(ambient.style) >= 0
    spacing: Theme.spacing

    MarkOptions {
        objectName: "ambientMarkOptions"
        Layout.fillWidth: true
        model: options.model
        reasoning: options.model.justInTime ? options.model.justInTime.ambientReasoning : "none"
        markStyle: options.ambient.style
        onReasoningPicked: function(v) {
            if (options.model.justInTime) options.model.justInTime.ambientReasoning = v
        }
        onStylePicked: function(v) { options.ambient.style = v }
    }

    DisclosureRow {
        id: moreDisclosure
        objectName: "moreSettings"
        Layout.fillWidth: true
        leadingWidth: 20
        spacing: 8
        text: "More settings"
        Text {
            text: "More settings"
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.body
            color: Theme.foreground
            Accessible.ignored: true
        }
    }

    component SliderRow: ExperimentsRow {
        id: sliderRow
        property string key
        property real from
        property real to
        property real step
        property string unit
        objectName: "moreRow_" + key
        ExperimentsSlider {
            name: sliderRow.title
            from: sliderRow.from
            to: sliderRow.to
            step: sliderRow.step
            value: options.ambient[sliderRow.key]
            valueText: options.model.sliderText(options.ambient[sliderRow.key], sliderRow.unit)
            onMoved: function(v) { options.ambient[sliderRow.key] = v }
            onHeld: function(on) { options.model.holdWrites(on) }
        }
    }
    component SwitchRow: ExperimentsRow {
        id: switchRow
        property string key
        objectName: "moreRow_" + key
        ExperimentsSwitch {
            name: switchRow.title
            on: options.ambient[switchRow.key]
            onFlipped: function(v) { options.ambient[switchRow.key] = v }
        }
    }

    ColumnLayout {
        id: more
        objectName: "moreBlock"
        visible: options.showsMore
        Layout.fillWidth: true
        Layout.leftMargin: 28
        spacing: Theme.spacing

        SliderRow { title: "Strength"; key: "strength"; from: 0.1; to: 1; step: 0.05 }
        SliderRow {
            visible: options.showsWeight
            title: "Weight"; key: "weight"; from: 0.5; to: 2.5; step: 0.1; unit: "\u00d7"
        }
        SwitchRow { title: "Listen to pointer pauses"; key: "listensDwell" }
        SliderRow {
            visible: options.ambient.listensDwell
            indent: 20
            title: "A pause starts after"; key: "dwellDelay"; from: 0.1; to: 3; step: 0.05
            unit: "s"
        }
        SliderRow {
            visible: options.ambient.listensDwell
            indent: 20
            title: "A pause lasts, once you leave"; key: "dwellLinger"; from: 0.2; to: 10
            step: 0.1; unit: "s"
        }
        SwitchRow { title: "Listen to clicks and selections"; key: "listensActivity" }
        SliderRow {
            visible: options.ambient.listensActivity
            indent: 20
            title: "Clicks fade over"; key: "activityLinger"; from: 1; to: 120; step: 1
            unit: "s"
        }
        SliderRow {
            title: "Listener radius"; key: "radius"; from: 40; to: 400; step: 10; unit: "pt"
        }
        SwitchRow { title: "Swiping through a mark puts it away"; key: "swipeAway" }
        SliderRow {
            visible: options.ambient.swipeAway
            indent: 20
            title: "Swipe speed"; key: "swipeSpeed"; from: 800; to: 6000; step: 100
            unit: "pt/s"
        }
        Loader {
            objectName: "padLoader"
            Layout.fillWidth: true
            Layout.leftMargin: 20
            active: options.showsMore && options.ambient.swipeAway
            visible: active
            sourceComponent: SwipeTestPadView {
                speed: options.ambient.swipeSpeed
                markStyle: options.ambient.style
                fadeOut: options.ambient.fadeOut
            }
        }
    }

    ExperimentsHeading {
        Layout.fillWidth: true
        Layout.topMargin: Theme.spacingSmall
        strong: true
        title: "What it's doing"
        description: "The window in front, and its last ask, asked for or by itself."
    }
    component ValueRow: RowLayout {
        id: valueRow
        property string title
        property string value
        Layout.fillWidth: true
        Text {
            text: valueRow.title
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.body
            color: Theme.foreground
            Accessible.ignored: true
        }
        // One line at the trailing side, however long the account of an ask or its failure:
        // cut at the row's end, whole on the bus and in the tooltip.
        Text {
            id: valueText
            objectName: valueRow.objectName + "Value"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignRight
            text: valueRow.value
            textFormat: Text.PlainText
            maximumLineCount: 1
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pixelSize: Theme.body
            color: Theme.secondary
            Accessible.role: Accessible.StaticText
            Accessible.name: valueRow.title + ": " + valueRow.value
            HoverHandler { id: valueHover }
            ToolTip.visible: valueHover.hovered && valueText.truncated
            ToolTip.text: valueRow.value
        }
    }
    ValueRow { objectName: "screenRow"; title: "Screen"; value: options.model.screen }
    ValueRow { objectName: "lastAskRow"; title: "Last ask"; value: options.model.lastAsk }
    ValueRow {
        objectName: "markedRow"
        title: "Marked on this window"
        value: options.model.markedCount
    }
    Repeater {
        objectName: "markedEntries"
        model: options.model.marked
        delegate: ColumnLayout {
            required property var modelData
            Layout.fillWidth: true
            Layout.leftMargin: 20
            spacing: 2
            TextEdit {
                Layout.fillWidth: true
                readOnly: true
                selectByMouse: true
                text: modelData.quote
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.WordWrap
                font.family: Theme.fontFamily
                font.pixelSize: Theme.caption
                color: Theme.secondary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            TextEdit {
                Layout.fillWidth: true
                readOnly: true
                selectByMouse: true
                text: modelData.title
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.WordWrap
                font.family: Theme.fontFamily
                font.pixelSize: Theme.body
                color: Theme.foreground
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            TextEdit {
                Layout.fillWidth: true
                readOnly: true
                selectByMouse: true
                text: modelData.message
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.WordWrap
                font.family: Theme.fontFamily
                font.pixelSize: Theme.caption
                color: Theme.secondary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
