import QtQuick
import QtQuick.Window
import QtWebEngine
import Torvane.Runs
import Torvane.Runs.Web

// The web page of one artifact file, in a profile of its own that keeps nothing on disk and is
// shared with no other page. The controller decides every navigation, and through the filter on
// the profile refuses every request outside the file's folder; a window that has no title takes
// the page's once it has loaded. Nothing but an open page uses this file, and only it loads the
// web engine: views refer to it by its address, not by its type.
Item {
    id: browser
    objectName: "artifactBrowser"

    // The page's file; none shows nothing.
    property url fileURL
    readonly property ArtifactViewController controller: controller
    readonly property alias webView: web
    readonly property alias profile: profile

    onFileURLChanged: controller.load(fileURL)
    Component.onCompleted: controller.load(fileURL)

    WebEngineProfile {
        id: profile
        offTheRecord: true
    }

    ArtifactRequestFilter {
        id: filter
        profile: profile
    }

    ArtifactViewController {
        id: controller
        requestFilter: filter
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
