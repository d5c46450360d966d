import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit

// Every control of the kit in its states, in the theme's dark or light form, for the pictures
// in docs/kit that later views are built to match.
Rectangle {
    id: gallery
    width: 760
    height: column.implicitHeight + 40
    color: Theme.background

    component Caption: Text {
        color: Theme.secondary
        font.family: Theme.fontFamily
        font.pixelSize: Theme.caption
        textFormat: Text.PlainText
    }

    ColumnLayout {
        id: column
        x: 20
        y: 20
        width: parent.width - 40
        spacing: 14

        Text {
            text: "Torvane kit (" + (Theme.isDark ? "dark" : "light") + ")"
            color: Theme.foreground
            font.family: Theme.fontFamily
            font.pixelSize: Theme.title2
            font.weight: Font.DemiBold
        }

        Caption { text: "Toolbar icons: rest, hovered (tooltip), disabled, face; a toolbar row" }
        RowLayout {
            spacing: 16
            MessageToolbarButton { text: "Add"; systemName: "plus"; tooltip: "Add files or a screenshot" }
            MessageToolbarButton {
                id: hoveredIcon
                text: "Copy"; systemName: "doc.on.doc"; tooltip: "Copy"
                Component.onCompleted: { iconItem.fixedOpacity = 1 }
            }
            MessageToolbarButton { text: "Stop"; systemName: "stop.fill"; tooltip: "Stop"; enabled: false }
            MessageToolbarButton { text: "Open"; systemName: "torvane.face"; tooltip: "Open Torvane" }
            MessageToolbar {
                MessageToolbarButton { text: "Retry"; systemName: "arrow.clockwise"; tooltip: "Retry" }
                MessageToolbarButton { text: "Edit"; systemName: "pencil"; tooltip: "Edit" }
                MessageToolbarButton { text: "More"; systemName: "ellipsis"; tooltip: "More" }
            }
            MessageTooltip { text: "Add files or a screenshot" }
        }

        Caption { text: "Inline error: without and with Retry" }
        InlineError { Layout.fillWidth: true; text: "The chat could not be loaded." }
        InlineError {
            Layout.fillWidth: true
            canRetry: true
            text: "Interrupted before it finished. A longer explanation of what went wrong wraps under itself and is never cut off."
        }

        Caption { text: "Disclosure rows: collapsed, expanded" }
        DisclosureRow { Layout.fillWidth: true; text: "Experiments"; Label { text: "Experiments"; color: Theme.foreground } }
        DisclosureRow { Layout.fillWidth: true; expanded: true; text: "Advanced"; Label { text: "Advanced"; color: Theme.foreground } }

        Caption { text: "Share link field: the link, after a copy" }
        ShareLinkField { Layout.preferredWidth: 360; url: "https://torvane.app/s/3f2504e04f8911d39a0c0305e82c3301" }
        ShareLinkField { Layout.preferredWidth: 360; url: "https://torvane.app/s/x"; copied: true; noteDuration: 1000000 }

        Caption { text: "Hover terms text in a centred flow (a definition shown)" }
        Item {
            Layout.fillWidth: true
            implicitHeight: terms.implicitHeight + 40
            HoverTermsText {
                id: terms
                y: 40
                width: 500
                anchors.horizontalCenter: parent.horizontalCenter
                markup: "Torvane keeps [notes] of your day and [open tasks] you have not finished, so you can pick up where you left off."
                definitions: ["What you wrote down.", "Work you started and left."]
            }
            MessageTooltip {
                x: parent.width / 2 - 40
                text: "Work you started and left."
                maxWidth: 280
            }
        }

        Caption { text: "Round toolbar buttons: enabled, disabled, zoom 1.5" }
        RowLayout {
            spacing: 12
            HomeToolbarButton { text: "Search"; systemName: "magnifyingglass" }
            HomeToolbarButton { text: "Settings"; systemName: "gearshape"; enabled: false }
            HomeToolbarButton { text: "Add"; systemName: "plus"; zoom: 1.5 }
            AppSurface { implicitWidth: 160; implicitHeight: 54; Caption { anchors.centerIn: parent; text: "Surface, radius 13" } }
        }

        Caption { text: "The style's controls: buttons (default, highlighted, disabled), check boxes, switches, a field" }
        RowLayout {
            spacing: 12
            Button { text: "Cancel" }
            Button { text: "Continue"; highlighted: true }
            Button { text: "Disabled"; enabled: false }
            CheckBox { text: "Unticked" }
            CheckBox { text: "Ticked"; checked: true }
            Switch {}
            Switch { checked: true }
            TextField { placeholderText: "Search"; implicitWidth: 110 }
        }

        Caption { text: "The style's controls: a spin box, sliders (at a value, disabled), progress bars (part done, busy); tabs (the second chosen)" }
        RowLayout {
            spacing: 12
            SpinBox { value: 12; to: 99 }
            Slider { value: 0.4; implicitWidth: 120 }
            Slider { value: 0.7; implicitWidth: 90; enabled: false }
            ProgressBar { value: 0.6; implicitWidth: 110 }
            ProgressBar { indeterminate: true; implicitWidth: 80 }
        }
        RowLayout {
            spacing: 12
            TabBar {
                currentIndex: 1
                TabButton { text: "Notes"; width: implicitWidth }
                TabButton { text: "Transcript"; width: implicitWidth }
                TabButton { text: "Summary"; width: implicitWidth }
            }
        }

        Caption { text: "Marks: face awake and asleep on a text baseline, lock (finished), morning brief" }
        RowLayout {
            spacing: 18
            Row {
                spacing: 6
                TorvaneFace { id: f1; pointSize: 36 }
                Text { text: "Torvane"; font.family: Theme.monospaceFamily; font.pixelSize: 36; font.weight: Font.DemiBold; color: Theme.foreground; anchors.baseline: f1.top; anchors.baselineOffset: f1.baselineOffset }
            }
            TorvaneFace { pointSize: 36; asleep: true }
            Row {
                spacing: 6
                TorvaneLock { id: l1; capHeight: 26 }
                Text { text: "Privacy"; font.family: Theme.fontFamily; font.pixelSize: 36; font.weight: Font.DemiBold; color: Theme.foreground; anchors.baseline: l1.top; anchors.baselineOffset: l1.baselineOffset }
            }
            MorningBriefMark { size: 36 }
            MorningBriefMark { size: 15 }
        }
    }
}
