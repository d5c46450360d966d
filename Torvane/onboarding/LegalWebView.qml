import QtQuick
import QtWebEngine
import Torvane.Onboarding

// One legal document's page in a profile of its own that keeps nothing on disk. It loads its
// address once and stops a load still running after 60 seconds; it stays on that address's
// origin (a link elsewhere that the user clicks opens in the default browser), opens no
// pop-ups and downloads nothing.
Item {
    id: root

    property url url

    objectName: "legalWebView"

    onUrlChanged: {
        // Loaded once; navigation inside the page is the page's own.
        if (web.url.toString() === "" && url.toString() !== "") {
            controller.page = url
            web.url = url
        }
    }

    LegalPageController {
        id: controller
    }
    WebEngineProfile {
        id: profile
        offTheRecord: true
        onDownloadRequested: function (download) { download.cancel() }
    }
    WebEngineView {
        id: web
        objectName: "legalWebEngine"
        anchors.fill: parent
        profile: profile
        settings.javascriptCanOpenWindows: false
        settings.pluginsEnabled: false
        settings.localContentCanAccessRemoteUrls: false
        settings.localContentCanAccessFileUrls: false
        Accessible.name: "Document page"

        onNavigationRequested: function (request) {
            const clicked = request.navigationType === WebEngineNavigationRequest.LinkClickedNavigation
            if (controller.decide(request.url, request.isMainFrame, clicked))
                request.accept()
            else
                request.reject()
        }
        onNewWindowRequested: function (request) {
            controller.newWindowRequested(request.requestedUrl, request.userInitiated)
        }
        onLoadingChanged: function (loading) {
            if (loading.status === WebEngineView.LoadStartedStatus)
                timeout.restart()
            else
                timeout.stop()
        }
    }
    // The load's time-out.
    Timer {
        id: timeout
        interval: 60000
        onTriggered: web.stop()
    }
}
