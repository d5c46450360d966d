import QtQuick
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Home
import Torvane.Home.Folders

// The log pane's top inset while the scope is "Other" and Torvane has a folder in mind for some
// of its chats: the hint and "Sort into folders", between the list's sides, 6 points above and
// below. It takes no height otherwise.
Item {
    id: listChrome

    property HomeModel model: null
    // The folder model.
    property QtObject organization: null
    property real zoom: 1
    readonly property HomeOrganizationListChromeState chromeState: HomeOrganizationListChromeState {
        id: shown
        organization: listChrome.organization
        model: listChrome.model
    }

    objectName: "folderHintBar"
    visible: shown.barShows
    implicitHeight: visible && hint.item ? hint.item.implicitHeight + 12 : 0
    height: implicitHeight

    // The hint and its button exist only while the bar shows; whether it shows is the chrome
    // state's, from the folder model.
    Loader {
        id: hint
        x: 32 * listChrome.zoom
        y: 6
        width: parent.width - 64 * listChrome.zoom
        active: shown.barShows
        sourceComponent: RowLayout {
            spacing: 10
            Text {
                Layout.fillWidth: true
                Layout.maximumWidth: implicitWidth
                text: "Torvane has a folder in mind for some of these."
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.secondary
                font: HomeFonts.font("callout", listChrome.zoom)
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            HomeSortSuggestionsButton {
                chrome: shown
                zoom: listChrome.zoom
            }
            Item { Layout.fillWidth: true }
        }
    }
}
