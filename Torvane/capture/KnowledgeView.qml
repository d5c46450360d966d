import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Capture

// The knowledge page: the wiki, the suggestion engine's scratchpad notes and the suggestions
// in play, in three tabs. It only reads. The tab starts at the wiki each time the page is made.
ColumnLayout {
    id: view
    required property RoruzModel roruz
    // The suggestion engine's snapshot as JSON values; null while there is none.
    property var suggestionsSnapshot: null
    // A list tab came on screen: the suggestion snapshot should be loaded again.
    signal suggestionsWanted()
    property int tab: 0
    spacing: 0

    TabBar {
        id: tabs
        objectName: "knowledgeTabs"
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 8
        Layout.bottomMargin: 8
        currentIndex: view.tab
        Accessible.name: "Part"
        onCurrentIndexChanged: {
            view.tab = currentIndex
            if (currentIndex !== 0)
                view.suggestionsWanted()
        }
        Repeater {
            model: ["Roruz wiki", "Scratchpad notes", "Suggestion list"]
            TabButton {
                required property string modelData
                text: modelData
                contentItem: ControlText {}
                width: implicitWidth
                Accessible.name: modelData
            }
        }
    }

    Rectangle {
        Layout.fillWidth: true
        Layout.preferredHeight: 1
        color: palette.mid
    }

    Loader {
        objectName: "knowledgePage"
        Layout.fillWidth: true
        Layout.fillHeight: true
        // Made anew each time its tab is chosen: the wiki's selection and width start afresh.
        sourceComponent: view.tab === 0 ? wiki : (view.tab === 1 ? notes : suggestionList)
    }

    Component {
        id: wiki
        RoruzView {
            model: view.roruz
        }
    }
    Component {
        id: notes
        ScrollView {
            KnowledgeListSection {
                objectName: "scratchpadSection"
                width: parent ? parent.width : 0
                content: KnowledgeLists.scratchpadNotes(view.suggestionsSnapshot)
            }
        }
    }
    Component {
        id: suggestionList
        ScrollView {
            KnowledgeListSection {
                objectName: "suggestionSection"
                width: parent ? parent.width : 0
                content: KnowledgeLists.suggestionList(view.suggestionsSnapshot)
            }
        }
    }
}
