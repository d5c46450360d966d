import QtQuick
import QtQuick.Window
import QtWebEngine
import Torvane.Kit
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
        // Whether the secure web link a key led to is the link that had the focus, from the
        // app's own script world of the page.
        onKeyTargetWanted: function (ticket) {
            web.runJavaScript(controller.keyTargetQuery, WebEngineScript.ApplicationWorld,
                              function (target) { controller.keyTargetRead(ticket, target) })
        }
    }

    WebEngineView {
        id: web
        objectName: "artifactWebView"
        anchors.fill: parent
        profile: profile
        // Loaded once the app's own script is in place, so that it sees the page's first key.
        url: recorderReady ? controller.fileURL : ""
        property bool recorderReady: false
        settings.javascriptCanOpenWindows: false
        settings.localContentCanAccessRemoteUrls: false
        settings.pluginsEnabled: false
        visible: !controller.folderTooWide
        Component.onCompleted: {
            userScripts.collection = [{
                name: "keyTarget",
                sourceCode: controller.keyTargetRecorder,
                injectionPoint: WebEngineScript.DocumentCreation,
                worldId: WebEngineScript.ApplicationWorld
            }]
            recorderReady = true
        }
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

    Text {
        objectName: "artifactFolderTooWide"
        visible: controller.folderTooWide
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - 2 * Theme.spacing)
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        text: "This page isn\u2019t shown: it lies in a folder that would let it read too much."
        textFormat: Text.PlainText
        color: Theme.secondary
        font.family: Theme.fontFamily
        font.pixelSize: Theme.body
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
