import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Settings.Sections

// The synced-folder sections of the Access tab: an error row when something failed, the
// folders and files the runtime keeps a read-only copy of with their progress and "Add…", and
// the app folder where the runtime saves files for the user. Loads each time it is shown.
ColumnLayout {
    id: sections
    required property SyncedFoldersModel model
    // The anchor the settings search points at.
    property string highlight
    signal feedbackRequested(string shown, string source)

    spacing: 20
    Layout.fillWidth: true

    Component.onCompleted: if (visible) model.appeared()
    onVisibleChanged: if (visible) model.appeared()

    SectionFrame {
        objectName: "syncedFoldersError"
        visible: sections.model.errorMessage !== ""
        RowLayout {
            Layout.fillWidth: true
            InlineError {
                Layout.fillWidth: true
                text: sections.model.errorMessage
                fileID: "Settings/SyncedFolderSections.qml"
                line: 27
                onFeedbackRequested: (shown, source) => sections.feedbackRequested(shown, source)
            }
            SectionButton {
                objectName: "syncedFoldersRetry"
                visible: !sections.model.hasSnapshot
                text: "Retry"
                onClicked: sections.model.retry()
            }
        }
    }

    SectionFrame {
        title: "Synced folders"
        anchor: "syncedFolders"
        highlight: sections.highlight
        footer: "Torvane keeps a read-only copy it can use even while this computer is off. Files over 512 MB are left out."

        Label {
            objectName: "syncedFoldersEmpty"
            visible: sections.model.hasSnapshot && sections.model.folders.count === 0
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: "Drop folders or files here, or add them from the file manager."
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.body
            color: Theme.secondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Repeater {
            model: sections.model.hasSnapshot ? sections.model.folders : null
            RowLayout {
                id: row
                required property string id
                required property string name
                required property string path
                required property string shortPath
                required property string symbol
                required property string status
                required property bool statusIsError
                required property string deletionPrompt
                objectName: "syncedFolder:" + id
                Layout.fillWidth: true
                spacing: 8
                ToolTip.visible: rowHover.hovered
                ToolTip.text: path
                HoverHandler { id: rowHover }

                SymbolImage {
                    Layout.preferredWidth: 20
                    Layout.preferredHeight: 20
                    objectName: "syncedItemSymbol"
                    name: row.symbol
                    pointSize: Theme.body
                    color: Theme.secondary
                    Accessible.ignored: true
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        Layout.fillWidth: true
                        text: row.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.body
                        color: Theme.foreground
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    Label {
                        Layout.fillWidth: true
                        text: row.shortPath
                        textFormat: Text.PlainText
                        elide: Text.ElideMiddle
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.caption
                        color: Theme.secondary
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    Label {
                        objectName: "syncedFolderStatus"
                        visible: !row.statusIsError
                        Layout.fillWidth: true
                        text: row.status
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.caption
                        color: Theme.secondary
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    InlineError {
                        objectName: "syncedFolderError"
                        visible: row.statusIsError
                        Layout.fillWidth: true
                        text: row.status
                        fileID: "Settings/SyncedFolderSections.qml"
                        line: 128
                        onFeedbackRequested: (shown, source) => sections.feedbackRequested(shown, source)
                    }
                    Label {
                        objectName: "deletionPrompt"
                        visible: row.deletionPrompt !== ""
                        Layout.fillWidth: true
                        wrapMode: Text.WordWrap
                        text: row.deletionPrompt
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.caption
                        color: "#ff9500"
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    SectionButton {
                        objectName: "confirmDeletions"
                        visible: row.deletionPrompt !== ""
                        enabled: !sections.model.isSaving
                        text: "Remove from Copy"
                        font.pixelSize: Theme.caption
                        onClicked: sections.model.confirmDeletionsOf(row.id)
                    }
                }
                SectionButton {
                    objectName: "revealFolder"
                    text: "Show " + row.name + " in the file manager"
                    symbol: "magnifyingglass"
                    iconOnly: true
                    tip: "Show in the file manager"
                    onClicked: sections.model.revealFolder(row.id)
                }
                SectionButton {
                    objectName: "stopSyncing"
                    text: "Stop syncing " + row.name
                    symbol: "xmark"
                    iconOnly: true
                    enabled: !sections.model.isSaving
                    tip: "Stop syncing. Torvane’s copy is deleted; the original on this computer stays."
                    onClicked: sections.model.removeFolder(row.id)
                }
            }
        }
        RowLayout {
            visible: !sections.model.hasSnapshot && sections.model.isLoading
            BusyIndicator {
                implicitWidth: 20
                implicitHeight: 20
                running: parent.visible
                Accessible.name: "Loading synced folders…"
            }
            Label {
                objectName: "syncedFoldersLoading"
                textFormat: Text.PlainText
                text: "Loading synced folders…"
                font.family: Theme.fontFamily
                font.pixelSize: Theme.body
                color: Theme.secondary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        SectionButton {
            objectName: "addSyncedFolder"
            text: "Add…"
            symbol: "plus"
            enabled: sections.model.hasSnapshot && !sections.model.isSaving
            onClicked: sections.model.chooseToAdd()
        }
    }

    SectionFrame {
        visible: sections.model.hasSnapshot
        title: "From Torvane"
        anchor: "appFolder"
        highlight: sections.highlight
        footer: "Files Torvane saves for you arrive here."
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            SymbolImage {
                Layout.preferredWidth: 20
                Layout.preferredHeight: 20
                name: "folder"
                pointSize: Theme.body
                color: Theme.secondary
                Accessible.ignored: true
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    objectName: "appFolderPath"
                    Layout.fillWidth: true
                    text: sections.model.appFolderPath
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.body
                    color: Theme.foreground
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Label {
                    objectName: "appFolderDetail"
                    visible: !sections.model.appFolderHasError
                    Layout.fillWidth: true
                    text: sections.model.appFolderDetail
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.caption
                    color: Theme.secondary
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                InlineError {
                    objectName: "appFolderError"
                    visible: sections.model.appFolderHasError
                    Layout.fillWidth: true
                    text: sections.model.appFolderDetail
                    fileID: "Settings/SyncedFolderSections.qml"
                    line: 243
                    onFeedbackRequested: (shown, source) => sections.feedbackRequested(shown, source)
                }
            }
            SectionButton {
                objectName: "openAppFolder"
                text: "Open"
                symbol: "arrow.up.forward.app"
                onClicked: sections.model.openAppFolderAction()
            }
        }
    }
}
