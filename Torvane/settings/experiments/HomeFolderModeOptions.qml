import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Settings.Experiments

// The chat folders' mode, the automatic organizer's state with a fresh sort (automatic mode
// only), the first-run choice opened at once, and from how many chats it is offered.
ColumnLayout {
    id: options
    required property InteractionPlayground model
    Layout.fillWidth: true
    spacing: Theme.spacing

    ExperimentsRow {
        objectName: "folderModeRow"
        title: "Folders"
        description: "Manual is the folders you made. Auto is Torvane's: it proposes folders and sorts every chat into them."
        Row {
            objectName: "folderModePicker"
            spacing: 0
            enabled: options.model.homeUsable
            Repeater {
                model: [{"value": "manual", "label": "Manual"}, {"value": "auto", "label": "Auto"}]
                delegate: Button {
                    id: mode
                    required property var modelData
                    objectName: "mode_" + modelData.value
                    text: modelData.label
                    highlighted: checked
                    enabled: options.model.homeUsable
                    contentItem: ControlText {}
                    ControlRole.role: Accessible.RadioButton
                    Accessible.name: modelData.label
                    Accessible.onPressAction: pick()
                    onClicked: pick()
                    // Checked by the model's mode alone, so that the bus hears which is chosen.
                    BoundCheck {
                        button: mode
                        id: chosen
                        checked: options.model.folderMode === mode.modelData.value
                    }
                    // Asks the model, not the button: a press has toggled the button's own
                    // checked before its click handlers run.
                    function pick() {
                        if (enabled && !chosen.checked)
                            options.model.pickFolderMode(modelData.value)
                    }
                }
            }
        }
    }
    ExperimentsRow {
        objectName: "organizerRow"
        visible: options.model.folderMode === "auto"
        title: "Torvane's folders"
        description: options.model.autoLine
        descriptionColor: options.model.autoFailed ? Theme.red : Theme.secondary
        BusyIndicator {
            objectName: "organizerSpinner"
            visible: options.model.autoRunning
            running: visible
            width: 16
            height: 16
            Accessible.ignored: true
        }
        Button {
            objectName: "retryButton"
            text: "Retry"
            contentItem: ControlText {}
            ToolTip.visible: hovered
            ToolTip.text: "Forget this run, and sort every chat again from scratch"
            Accessible.name: text
            Accessible.description: ToolTip.text
            Accessible.onPressAction: clicked()
            onClicked: options.model.retryAuto()
        }
    }
    ExperimentsRow {
        objectName: "firstRunRow"
        title: "First-run choice"
        description: "Shown once, the next time Home opens after a launch counts enough chats, with folders on and none made: Torvane sorts past chats, or you start with none."
        Button {
            objectName: "showFirstRunButton"
            text: "Show"
            enabled: options.model.homeEnabled
            contentItem: ControlText {}
            Accessible.name: text
            Accessible.onPressAction: if (enabled) clicked()
            onClicked: options.model.showFirstRun()
        }
    }
    ExperimentsRow {
        objectName: "thresholdRow"
        title: "Offer it after"
        description: options.model.dueNote
        SpinBox {
            id: stepper
            objectName: "thresholdStepper"
            from: 0
            to: 500
            stepSize: 5
            editable: false
            value: options.model.threshold
            textFromValue: function(v) { return v + " chats" }
            Accessible.name: "Offer it after"
            Accessible.description: stepper.textFromValue(stepper.value)
            Accessible.onIncreaseAction: options.model.setThreshold(value + stepSize)
            Accessible.onDecreaseAction: options.model.setThreshold(value - stepSize)
            onValueModified: {
                options.model.setThreshold(value)
                value = Qt.binding(function() { return options.model.threshold })
            }
        }
    }
}
