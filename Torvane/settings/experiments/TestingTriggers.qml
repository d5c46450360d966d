import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Settings.Experiments

// The test triggers: the setup replay and the walkthrough, the start of the day, the latest
// suggestion at the pointer, and made-up marks on the app in front.
ColumnLayout {
    id: triggers
    required property InteractionPlayground model
    Layout.fillWidth: true
    spacing: Theme.spacing

    component Trigger: Button {
        id: trigger
        property string help
        contentItem: ControlText {}
        ToolTip.visible: hovered && help !== ""
        ToolTip.text: help
        Accessible.name: text
        Accessible.description: help
        Accessible.onPressAction: if (enabled) clicked()
        HoverHandler { cursorShape: Qt.PointingHandCursor }
    }

    ExperimentsRow {
        objectName: "setupRow"
        title: "Setup and first-suggestion walkthrough"
        description: triggers.model.setupLine
        descriptionColor: triggers.model.setupFailed ? Theme.red : Theme.secondary
        Trigger {
            objectName: "replaySetupButton"
            text: "Replay setup"
            help: "Play setup again from its first-day page, with a fresh first slow run, then the walkthrough"
            onClicked: triggers.model.replaySetup()
        }
        Trigger {
            objectName: "startWalkthroughButton"
            text: "Start walkthrough"
            help: "Play the walkthrough now, from its first step"
            onClicked: triggers.model.startWalkthrough()
        }
    }
    ExperimentsRow {
        objectName: "dayRow"
        title: "Start of day"
        description: triggers.model.dayLine
        Trigger {
            objectName: "startDayButton"
            text: triggers.model.dayStarting ? "Starting\u2026" : "Start my day"
            enabled: !triggers.model.dayStarting
            help: "Emulate your first time at the computer today, whatever the time"
            onClicked: triggers.model.startDay()
        }
    }
    ExperimentsRow {
        objectName: "latestRow"
        title: "Latest suggestion"
        Trigger {
            objectName: "triggerButton"
            text: "Trigger"
            enabled: triggers.model.hasLatestSuggestion
            onClicked: triggers.model.triggerLatestSuggestion()
        }
    }
    ExperimentsRow {
        objectName: "mockRow"
        title: "Made-up marks on screen"
        description: "Switch to a window with text: a few lines of it get made-up suggestions, each with its mark and note. Click again to clear."
        Trigger {
            objectName: "tryInSituButton"
            text: "Try in 3s"
            enabled: triggers.model.canTryInSitu
            onClicked: triggers.model.tryInSitu()
        }
    }
}
