import QtQuick
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Settings.Experiments

// How the Home looks with folders: the folders' palette, and the share and least width of an
// opened chat (the thread pane's, which dragging its divider also changes).
ColumnLayout {
    id: options
    required property InteractionPlayground model
    readonly property var pane: model.pane
    Layout.fillWidth: true
    spacing: Theme.spacing

    ExperimentsRow {
        title: "Folder colors"
        description: "In a folder, its list, thread and saved chats take its color. Finder is the classic file-tag colours. Earth is clay, ochre and moss; Nord, cool and muted; Scheme, each drawn toward your accent color."
        ExperimentsPicker {
            objectName: "palettePicker"
            name: "Folder colors"
            choices: options.model.palettes()
            value: options.model.palette
            onPicked: function(v) { options.model.pickPalette(v) }
        }
    }
    ExperimentsRow {
        objectName: "openThreadRow"
        title: "Open thread"
        description: "How wide a chat opens beside the list when you click it in Home: this share of the window, but no narrower than below. Dragging its divider changes it."
        ExperimentsSlider {
            objectName: "fractionSlider"
            width: 240
            sliderWidth: 240 - 40 - Theme.spacing
            textWidth: 40
            name: "Open thread"
            from: 0.2
            to: 0.9
            step: 0.01
            value: options.pane.fraction
            valueText: options.model.percentText(options.pane.fraction)
            onMoved: function(v) { options.pane.fraction = v }
            onHeld: function(on) { options.model.holdWrites(on) }
        }
    }
    ExperimentsRow {
        objectName: "leastWidthRow"
        indent: 20
        title: "At least"
        ExperimentsSlider {
            objectName: "minWidthSlider"
            width: 240
            sliderWidth: 240 - 52 - Theme.spacing
            textWidth: 52
            name: "At least"
            from: 300
            to: 900
            step: 10
            value: options.pane.minWidth
            valueText: options.model.pointsText(options.pane.minWidth)
            onMoved: function(v) { options.pane.minWidth = v }
            onHeld: function(on) { options.model.holdWrites(on) }
        }
    }
}
