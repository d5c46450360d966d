import QtQuick
import QtQuick.Window
import Torvane.Kit
import Torvane.Runs

// A local web page in a window of its own: 900 × 680, no title until the page gives one.
Window {
    id: window
    objectName: "artifactFileWindow"
    required property url fileURL
    width: 900
    height: 680
    title: ""
    color: Theme.background

    ArtifactBrowser {
        anchors.fill: parent
        fileURL: window.fileURL
    }
}
