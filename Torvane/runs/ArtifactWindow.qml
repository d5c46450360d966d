import QtQuick
import QtQuick.Window
import Torvane.Kit
import Torvane.Runs

// An artifact window: 900 × 680, titled with the run's title, holding the artifact's view. It
// stays alive when the user closes it; the window coordinator decides when it goes.
Window {
    id: window
    objectName: "artifactWindow"
    required property ArtifactModel model
    // The Home's empty state, shown while the revision loads.
    property url emptyStateSource: ""
    width: 900
    height: 680
    title: model.title
    color: Theme.background

    // Closed from the keyboard as the app's other secondary windows are.
    Shortcut {
        sequences: ["Escape", "Ctrl+W"]
        context: Qt.WindowShortcut
        onActivated: window.close()
    }

    ArtifactView {
        anchors.fill: parent
        model: window.model
        emptyStateSource: window.emptyStateSource
    }
}
