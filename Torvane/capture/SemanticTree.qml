import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A captured interface tree; every node starts closed, and its children are a tree of their
// own.
ColumnLayout {
    id: tree
    property var nodes: []
    spacing: 2

    // The repeated nodes sit in a positioner, not straight in the layout: Qt 6.4's layouts keep
    // a deleted repeated item until their own next polish, and new nodes delete the old ones
    // before that.
    Column {
        spacing: 2
        Repeater {
            model: tree.nodes
            ColumnLayout {
                id: node
                required property var modelData
                property bool open: false
                spacing: 2
                ItemDelegate {
                    objectName: "semanticNode"
                    padding: 2
                    Accessible.name: node.modelData.uiElement
                    onClicked: node.open = !node.open
                    contentItem: RowLayout {
                        spacing: 6
                        Label {
                            text: (node.open ? "\u25be " : "\u25b8 ") + node.modelData.uiElement
                            textFormat: Text.PlainText
                            font.bold: node.modelData.focused
                        }
                        Label {
                            visible: node.modelData.content !== ""
                            text: node.modelData.content
                            textFormat: Text.PlainText
                            opacity: 0.7
                        }
                    }
                }
                Loader {
                    Layout.leftMargin: 16
                    active: node.open && node.modelData.hasChildren
                    visible: active
                    source: "SemanticTree.qml"
                    onLoaded: item.nodes = node.modelData.children
                }
            }
        }
    }
}
