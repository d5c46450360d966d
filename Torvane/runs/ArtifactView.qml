import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Sharing
import Torvane.Messages
import Torvane.Runs

// The whole content of an artifact window: the selected revision's page or text above; below,
// the revision picker (two or more revisions), the build indicator, "Share" for the revision on
// screen, "Open chat" and the model's error with the feedback link. It loads the model each time it comes on screen.
ColumnLayout {
    id: view
    objectName: "artifactView"

    required property ArtifactModel model
    // The Home's empty state (HomeEmptyState), shown while the revision loads.
    property url emptyStateSource: ""
    readonly property bool showsText: model.hasTextResult
    readonly property bool showsPage: !showsText && model.fileURL.toString() !== ""
    readonly property bool showsLoading: !showsText && !showsPage && model.isLoading

    spacing: 0
    Component.onCompleted: model.appeared()

    Item {
        Layout.fillWidth: true
        Layout.fillHeight: true

        // A text revision as message text: its Markdown rendered by the messages' rules (no
        // remote images, links by the one link rule), selectable.
        ScrollView {
            id: textScroll
            objectName: "artifactText"
            anchors.fill: parent
            visible: view.showsText
            contentWidth: availableWidth
            contentHeight: artifactMarkdown.height + 40
            SelectableText {
                id: artifactMarkdown
                objectName: "artifactMarkdown"
                x: 20
                y: 20
                width: textScroll.availableWidth - 40
                markdown: view.model.textResult
                isSelectable: true
                lineLimit: 0
                labelColor: Theme.foreground
                secondaryLabelColor: Theme.secondary
                linkColor: Theme.link
                separatorColor: Theme.separator
                font: Qt.font({family: Theme.fontFamily, pixelSize: Theme.body})
                Accessible.name: "Artifact text"
            }
        }

        Loader {
            id: page
            objectName: "artifactPage"
            anchors.fill: parent
            active: view.showsPage
            // By its address, so that the page's file, and the web engine with it, loads only
            // when a page shows (a text artifact never loads it).
            source: "ArtifactBrowser.qml"
        }
        Binding {
            target: page.item
            property: "fileURL"
            value: view.model.fileURL
            when: page.status === Loader.Ready
        }

        // While the revision loads: the Home's empty state, its face hopping, which the
        // window's maker hands in (the Home builds on this module).
        Loader {
            objectName: "artifactLoading"
            anchors.fill: parent
            visible: view.showsLoading
            active: view.showsLoading
            source: view.emptyStateSource
            onLoaded: {
                item.title = "Loading artifact\u2026"
                item.hops = true
            }
        }

        ColumnLayout {
            objectName: "artifactPlaceholder"
            anchors.centerIn: parent
            visible: !view.showsText && !view.showsPage && !view.showsLoading
            spacing: Theme.spacing
            SymbolImage {
                Layout.alignment: Qt.AlignHCenter
                name: view.model.isBuilding ? "hammer" : "doc"
                pointSize: Theme.title1
                color: Theme.secondary
                Accessible.ignored: true
            }
            Label {
                objectName: "artifactPlaceholderTitle"
                Layout.alignment: Qt.AlignHCenter
                text: view.model.isBuilding ? "Building the artifact\u2026" : "No artifact available"
                textFormat: Text.PlainText
                color: Theme.secondary
                font.pixelSize: Theme.title3
                font.weight: Font.DemiBold
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: Theme.separator
    }

    ColumnLayout {
        objectName: "artifactBar"
        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        Layout.topMargin: 8
        Layout.bottomMargin: 8
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            Row {
                objectName: "revisionPicker"
                visible: view.model.revisionCount >= 2
                spacing: 0
                Accessible.role: Accessible.Grouping
                Accessible.name: "Revision"
                Repeater {
                    model: view.model.revisionNumbers
                    delegate: Button {
                        required property int modelData
                        objectName: "revision" + modelData
                        text: "r" + modelData
                        contentItem: ControlText {}
                        checkable: true
                        checked: view.model.hasSelectedRevision
                                 && view.model.selectedRevision === modelData
                        font.pixelSize: Theme.caption
                        ControlRole.role: Accessible.RadioButton
                        Accessible.name: text
                        Accessible.checkable: true
                        Accessible.checked: checked
                        Accessible.onPressAction: clicked()
                        onClicked: {
                            // The model's selection decides what shows checked.
                            checked = Qt.binding(() => view.model.hasSelectedRevision
                                                 && view.model.selectedRevision === modelData)
                            view.model.pickRevision(modelData)
                        }
                    }
                }
            }

            Item { Layout.fillWidth: true }

            BusyIndicator {
                objectName: "artifactRebuilding"
                visible: view.model.isBuilding
                running: visible
                implicitWidth: 16
                implicitHeight: 16
                Accessible.name: "Rebuilding"
            }
            Label {
                visible: view.model.isBuilding
                text: "Rebuilding\u2026"
                textFormat: Text.PlainText
                color: Theme.secondary
                font.pixelSize: Theme.caption
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            // Only a revision that has a file to share: a text revision has none.
            ArtifactShareButton {
                model: view.model.shares
                revision: view.model.hasSelectedRevision && view.model.fileURL.toString() !== ""
                          ? view.model.selectedRevision : -1
            }

            Button {
                objectName: "openChat"
                text: "Open chat"
                font.pixelSize: Theme.caption
                Accessible.name: text
                Accessible.onPressAction: clicked()
                onClicked: view.model.openChat()
            }
        }

        InlineError {
            objectName: "artifactError"
            Layout.fillWidth: true
            visible: view.model.errorMessage !== ""
            text: view.model.errorMessage
            feedbackChatID: view.model.chatID
            style: Theme.caption
            fileID: "Runs/ArtifactView.qml"
            line: 191
        }
    }
}
