import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Capture

// The knowledge wiki: the runtime's page tree in a sidebar that can be resized, and the
// selected page's Markdown. The selection and the width live only while the view is on screen;
// every fetch goes through the model.
Item {
    id: view
    required property RoruzModel model
    // The path of the selected page row; empty for none.
    property string selectedPath: ""
    property real sidebarWidth: 220
    readonly property real minimumSidebarWidth: 180
    readonly property real maximumSidebarWidth: 300
    property real sidebarDrag: 0
    // The folders shown open.
    property var expandedPaths: []
    readonly property real shownSidebarWidth: clampWidth(sidebarWidth + sidebarDrag)
    readonly property var rows: view.model.visibleRows(view.model.tree, view.expandedPaths)

    function clampWidth(w) {
        return Math.min(view.maximumSidebarWidth, Math.max(view.minimumSidebarWidth, w))
    }
    function toggleFolder(path) {
        var open = view.expandedPaths.slice()
        var at = open.indexOf(path)
        if (at >= 0)
            open.splice(at, 1)
        else
            open.push(path)
        view.expandedPaths = open
    }

    Component.onCompleted: model.loadWiki()
    onSelectedPathChanged: if (selectedPath !== "") model.selectPage(selectedPath)

    RowLayout {
        anchors.fill: parent
        spacing: 0

        ListView {
            id: sidebar
            objectName: "wikiSidebar"
            Layout.preferredWidth: view.shownSidebarWidth
            Layout.fillHeight: true
            clip: true
            model: view.rows
            Accessible.name: "Wiki pages"
            delegate: ItemDelegate {
                required property var modelData
                objectName: "wikiRow:" + modelData.path
                width: ListView.view.width
                leftPadding: 8 + modelData.depth * 16
                highlighted: !modelData.folder && modelData.path === view.selectedPath
                Accessible.name: modelData.name
                // The host's names are text, never markup.
                contentItem: ControlText {
                    text: (modelData.folder ? (modelData.expanded ? "\u25be \ud83d\udcc1 " : "\u25b8 \ud83d\udcc1 ")
                                            : "\ud83d\udcc4 ") + modelData.name
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignLeft
                    verticalAlignment: Text.AlignTop
                    color: parent ? parent.palette.windowText : "transparent"
                }
                onClicked: {
                    if (modelData.folder)
                        view.toggleFolder(modelData.path)
                    else
                        view.selectedPath = modelData.path
                }
            }
        }

        Rectangle {
            id: handle
            objectName: "wikiSidebarHandle"
            Layout.preferredWidth: 9
            Layout.fillHeight: true
            color: "transparent"
            // The width as a slider's value, which screen readers read, step and set.
            property real value
            Binding on value {
                value: view.shownSidebarWidth
                restoreMode: Binding.RestoreNone
            }
            readonly property real minimumValue: view.minimumSidebarWidth
            readonly property real maximumValue: view.maximumSidebarWidth
            readonly property real stepSize: 20
            onValueChanged: if (value !== view.shownSidebarWidth) view.sidebarWidth = view.clampWidth(value)
            Accessible.role: Accessible.Slider
            Accessible.name: "Wiki sidebar width"
            Accessible.onIncreaseAction: view.sidebarWidth = view.clampWidth(view.sidebarWidth + stepSize)
            Accessible.onDecreaseAction: view.sidebarWidth = view.clampWidth(view.sidebarWidth - stepSize)
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 1
                height: parent.height
                color: palette.mid
            }
            MouseArea {
                id: drag
                anchors.fill: parent
                cursorShape: Qt.SplitHCursor
                property real startX: 0
                property bool dragging: false
                onPressed: function(mouse) {
                    startX = mapToItem(view, mouse.x, 0).x
                    dragging = false
                }
                onPositionChanged: function(mouse) {
                    var dx = mapToItem(view, mouse.x, 0).x - startX
                    // A drag begins only after 10 points of movement.
                    if (!dragging && Math.abs(dx) >= 10)
                        dragging = true
                    if (dragging)
                        view.sidebarDrag = dx
                }
                onReleased: function(mouse) {
                    if (dragging)
                        view.sidebarWidth = view.clampWidth(view.sidebarWidth + view.sidebarDrag)
                    view.sidebarDrag = 0
                    dragging = false
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumWidth: 320

            ScrollView {
                anchors.fill: parent
                visible: view.model.hasPage
                ScrollBar.vertical.policy: ScrollBar.AlwaysOn
                TextEdit {
                    objectName: "wikiPage"
                    width: parent ? parent.width : 0
                    padding: 16
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    // Rendered from the page's Markdown without raw HTML, images or links.
                    textFormat: TextEdit.RichText
                    text: view.model.pageHtml
                    color: palette.text
                    Accessible.name: "Wiki page"
                    // Read-only text: Qt gives a text edit made while accessibility is on no role (and so no
                    // text) of its own, and screen readers are not to offer to edit it.
                    Accessible.role: Accessible.EditableText
                    Accessible.readOnly: true
                    Accessible.editable: false
                    HoverHandler { cursorShape: Qt.IBeamCursor }
                }
            }

            Label {
                objectName: "selectPage"
                anchors.centerIn: parent
                visible: !view.model.hasPage
                text: "\ud83d\udcc4\nSelect a page"
                horizontalAlignment: Text.AlignHCenter
                textFormat: Text.PlainText
                font.pixelSize: 17
                opacity: 0.7
                Accessible.name: "Select a page"
            }

            Label {
                objectName: "wikiError"
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.right: parent.right
                padding: 12
                visible: view.model.errorMessage !== ""
                text: "\u26a0 " + view.model.errorMessage
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                opacity: 0.8
                background: Rectangle { color: palette.window }
                Accessible.name: view.model.errorMessage
            }
        }
    }
}
