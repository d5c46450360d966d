import QtQuick
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Home
import Torvane.Home.Folders

// The log pane's top inset while the scope is "Other" and Torvane has a folder in mind for some
// of its chats: the hint and "Sort into folders", between the list's sides, 6 points above and
// below. It takes no height otherwise.
Item {
    id: chrome

    property HomeModel model: null
    // The folder model.
    property QtObject organization: null
    property real zoom: 1
    readonly property HomeOrganizationListChromeState chromeState: HomeOrganizationListChromeState {
        id: shown
        organization: chrome.organization
        model: chrome.model
    }

    objectName: "folderHintBar"
    visible: shown.barShows
    implicitHeight: visible ? bar.implicitHeight + 12 : 0
    height: implicitHeight

    RowLayout {
        id: bar
        x: 32 * chrome.zoom
        y: 6
        width: parent.width - 64 * chrome.zoom
        spacing: 10
        Text {
            Layout.fillWidth: true
            Layout.maximumWidth: implicitWidth
            text: "Torvane has a folder in mind for some of these."
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.secondary
            font: HomeFonts.font("callout", chrome.zoom)
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        HomeSortSuggestionsButton {
            chrome: shown
            zoom: chrome.zoom
        }
        Item { Layout.fillWidth: true }
    }
}
