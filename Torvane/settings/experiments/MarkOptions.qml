import QtQuick
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Settings.Experiments

// The reasoning level and mark style of one kind of ask: the asked-for ones in the just-in-time
// section, the app's own in the always-on options. The caller binds the two values and writes
// the picks.
ColumnLayout {
    id: options
    required property InteractionPlayground model
    property string reasoning
    property string markStyle
    signal reasoningPicked(string value)
    signal stylePicked(string value)
    spacing: Theme.spacing

    ExperimentsRow {
        title: "Reasoning"
        description: options.model.reasoningLine
        ExperimentsPicker {
            objectName: options.objectName + "Reasoning"
            name: "Reasoning"
            choices: options.model.reasonings()
            value: options.reasoning
            onPicked: function(v) { options.reasoningPicked(v) }
        }
    }
    ExperimentsRow {
        title: "Mark style"
        ExperimentsPicker {
            objectName: options.objectName + "Style"
            name: "Mark style"
            choices: options.model.markStyles()
            value: options.markStyle
            onPicked: function(v) { options.stylePicked(v) }
        }
    }
}
