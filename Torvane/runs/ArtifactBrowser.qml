import QtQuick
import QtQuick.Window
import QtWebEngine
import Torvane.Runs

// The web page of one artifact file, in a profile of its own that keeps nothing on disk and is
// shared with no other page. The controller decides every navigation and refuses every request
// outside the file's folder; a window that has no title takes the page's once it has loaded.
Item {
    id: browser
    objectName: "artifactBrowser"

    required property url fileURL
    readonly property ArtifactViewController controller: controller
    readonly property alias webView: web
    readonly property alias profile: profile

    onFileURLChanged: controller.load(fileURL)
    Component.onCompleted: controller.load(fileURL)

    WebEngineProfile {
        id: profile
        offTheRecord: true
    }

    ArtifactViewController {
        id: controller
        profile: profile
        view: web
    }

    WebEngineView {
        id: web
        objectName: "artifactWebView"
        anchors.fill: parent
        profile: profile
        url: controller.fileURL
        settings.javascriptCanOpenWindows: false
        settings.localContentCanAccessRemoteUrls: false
        settings.pluginsEnabled: false
        Accessible.name: "Artifact page"

        onLinkHovered: function (hovered) { controller.hoveredLink = hovered }
        onNavigationRequested: function (request) {
            if (controller.decide(request.url, request.isMainFrame, request.navigationType))
                request.accept()
            else
                request.reject()
        }
        onLoadingChanged: function (loading) {
            const window = browser.Window.window
            if (loading.status === WebEngineView.LoadSucceededStatus && window
                    && window.title === "" && web.title !== "")
                window.title = web.title
        }
    }
}
