import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Permissions

// The apps and websites the app never looks at: the model's error (with Retry while nothing has
// loaded), the field with its app suggestions, the list with its remove buttons, and what is
// always protected whatever the list says.
ColumnLayout {
    id: root
    objectName: "privacyExclusions"
    required property PrivacyModel model
    property string surface: "settings"
    // The settings search's anchor to light up ("exclusions", "alwaysProtected"), or none.
    property string highlight
    readonly property PrivacyExclusionsEditor editor: editorState
    spacing: 20

    PrivacyExclusionsEditor {
        id: editorState
        model: root.model
        surface: root.surface
        onFocusField: field.forceActiveFocus()
    }

    // The error, with Retry while no snapshot has been loaded.
    SettingsSection {
        objectName: "exclusionsErrorSection"
        visible: root.model.errorMessage !== ""
        RowLayout {
            Layout.fillWidth: true
            InlineError {
                objectName: "exclusionsError"
                Layout.fillWidth: true
                text: root.model.errorMessage
                symbol: "exclamationmark.triangle"
                fileID: "Permissions/PrivacyExclusions.qml"
                line: 33
            }
            Button {
                objectName: "retryButton"
                visible: !root.model.hasSnapshot
                text: "Retry"
                Accessible.name: text
                Accessible.onPressAction: clicked()
                onClicked: editorState.retry()
                HoverHandler { cursorShape: Qt.PointingHandCursor }
            }
        }
    }

    SettingsSection {
        objectName: "exclusionsSection"
        header: "Don\u2019t look at these apps and websites"
        headerHighlighted: root.highlight === "exclusions"
        enabled: !root.model.isSaving

        RowLayout {
            Layout.fillWidth: true
            enabled: root.model.hasSnapshot
            TextField {
                id: field
                objectName: "exclusionField"
                Layout.fillWidth: true
                placeholderText: "Type an app name or website\u2026"
                text: editorState.draft
                onTextEdited: editorState.draft = text
                onAccepted: editorState.submitFromField()
                Accessible.name: "App name or website to exclude"
                Accessible.description: editorState.fieldHelp
                ToolTip.visible: hovered
                ToolTip.text: editorState.fieldHelp
                ToolTip.delay: 800
            }
            Button {
                objectName: "addButton"
                text: "Add"
                enabled: editorState.canAdd
                Accessible.name: text
                Accessible.onPressAction: if (enabled) clicked()
                onClicked: editorState.add()
                HoverHandler { cursorShape: Qt.PointingHandCursor }
            }
        }
        Repeater {
            model: editorState.suggestions
            delegate: ItemDelegate {
                id: suggestion
                required property string id
                required property string name
                required property string iconSource
                objectName: "suggestion_" + id
                Layout.fillWidth: true
                padding: 2
                text: name
                Accessible.name: "Exclude " + name
                Accessible.onPressAction: clicked()
                onClicked: editorState.chooseApp(id)
                HoverHandler { cursorShape: Qt.PointingHandCursor }
                contentItem: PrivacyGridRow {
                    icon: RowIcon { source: suggestion.iconSource; fallback: "\u25a2" }
                    Label {
                        Layout.fillWidth: true
                        text: suggestion.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        Accessible.ignored: true
                    }
                }
            }
        }
        Label {
            objectName: "noExclusions"
            Layout.fillWidth: true
            visible: root.model.hasSnapshot && root.model.exclusions.count === 0
            text: "Add an app or website above to keep Torvane from looking at it."
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            opacity: 0.7
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Repeater {
            model: root.model.hasSnapshot ? root.model.exclusions : null
            delegate: PrivacyGridRow {
                id: entryRow
                required property string id
                required property string name
                required property string kind
                required property string iconSource
                required property string removeHelp
                objectName: "exclusion_" + id
                icon: RowIcon {
                    source: entryRow.iconSource
                    fallback: entryRow.kind === "website" ? "\u25ce" : "\u25a2"
                }
                Label {
                    Layout.fillWidth: true
                    text: entryRow.name
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    HoverHandler { id: nameHover }
                    ToolTip.visible: nameHover.hovered && truncated
                    ToolTip.text: entryRow.name
                }
                ToolButton {
                    objectName: "removeButton"
                    text: "\u2715"
                    Accessible.name: "Remove " + entryRow.name
                    Accessible.description: entryRow.removeHelp
                    Accessible.onPressAction: if (enabled) clicked()
                    onClicked: editorState.remove(entryRow.id)
                    ToolTip.visible: hovered
                    ToolTip.text: entryRow.removeHelp
                    HoverHandler { cursorShape: Qt.PointingHandCursor }
                }
            }
        }
        RowLayout {
            objectName: "loadingRow"
            visible: !root.model.hasSnapshot && root.model.isLoading
            BusyIndicator {
                running: parent.visible
                implicitWidth: 18
                implicitHeight: 18
                Accessible.ignored: true
            }
            Label {
                text: "Loading privacy settings\u2026"
                textFormat: Text.PlainText
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }

    SettingsSection {
        objectName: "alwaysProtectedSection"
        visible: root.model.hasSnapshot && root.model.alwaysProtected.count > 0
        DisclosureRow {
            id: protectedDisclosure
            objectName: "alwaysProtectedDisclosure"
            text: "Always protected: password managers and sign-in pages"
            leadingWidth: 20
            gap: 8
            Label {
                Layout.fillWidth: true
                text: protectedDisclosure.text
                textFormat: Text.PlainText
                color: root.highlight === "alwaysProtected" ? palette.highlight : palette.windowText
                Accessible.ignored: true
            }
            Label {
                textFormat: Text.PlainText
                text: "\u{1f512}"
                opacity: 0.7
                Accessible.ignored: true
            }
        }
        PrivacyGridRow {
            visible: protectedDisclosure.expanded
            icon: SensitiveInfoIcon {}
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    Layout.fillWidth: true
                    text: "Sensitive info, wherever it shows up"
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Label {
                    Layout.fillWidth: true
                    text: "For example, passwords, card numbers, and Social Security numbers."
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    opacity: 0.7
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
        Repeater {
            model: protectedDisclosure.expanded ? root.model.alwaysProtected : null
            delegate: PrivacyGridRow {
                id: protectedRow
                required property string id
                required property string name
                required property string kind
                required property string iconSource
                objectName: "protected_" + id
                icon: RowIcon {
                    source: protectedRow.iconSource
                    fallback: protectedRow.kind === "website" ? "\u25ce" : "\u25a2"
                }
                Label {
                    Layout.fillWidth: true
                    text: protectedRow.name
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    Accessible.description: "Always protected. Torvane never looks at it."
                    HoverHandler { id: protectedHover }
                    ToolTip.visible: protectedHover.hovered
                    ToolTip.text: "Always protected. Torvane never looks at it."
                }
            }
        }
    }
}
