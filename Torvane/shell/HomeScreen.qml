import QtQuick
import Torvane.Shell
import Torvane.Capture
import Torvane.Home
import Torvane.Settings.Sections

// The Home as the main window's screen. The root view loads this file by its address when the
// Home first shows, so that the Home's views (with the thread, the composer and the kit)
// are not loaded with every other screen: a new user's sign-in needs none of them.
// The Home asks to reconnect Google Workspace over its content when that access expired.
WorkspaceReconnectPrompt {
    model: App.session.workspace

    HomeWindow {
        anchors.fill: parent
        model: App.session.home
        peek: App.session.peek
        chats: App.session.chats
        folders: App.session.folders
        browser: App.session.browser
        executions: App.session.executions
        connectionStatus: App.shell.connectionStatus
        recording: App.session.recording
        permissions: App.session.permissions
        screenPausedBannerSource: "qrc:/qt/qml/Torvane/Capture/ScreenPausedBanner.qml"
        announcements: App.whatsNew
        // The folder sidebar's pieces.
        sidebarSource: "qrc:/qt/qml/Torvane/Home/Folders/HomeFolderSidebarSlot.qml"
        folderPromptsSource: "qrc:/qt/qml/Torvane/Home/Folders/HomeOrganizationPrompts.qml"
        folderDraggableSource: "qrc:/qt/qml/Torvane/Home/Folders/HomeFolderDraggable.qml"
        folderPaneButtonSource: "qrc:/qt/qml/Torvane/Home/Folders/HomeOrganizationPaneButton.qml"
        folderListChromeSource: "qrc:/qt/qml/Torvane/Home/Folders/HomeOrganizationListChrome.qml"
        folderPaneTintSource: "qrc:/qt/qml/Torvane/Home/Folders/HomeFolderPaneTint.qml"
        folderSlotSource: "qrc:/qt/qml/Torvane/Home/Folders/HomeOrganizationRowSlot.qml"
        folderSortSheetSource: "qrc:/qt/qml/Torvane/Home/Folders/HomeFolderSortSheet.qml"
        folderIconSource: "qrc:/qt/qml/Torvane/Home/Folders/HomeFolderIcon.qml"
        folderFirstRunSource: "qrc:/qt/qml/Torvane/Home/Folders/HomeFolderFirstRunLayer.qml"
        meetingViewSource: "qrc:/qt/qml/Torvane/Meetings/MeetingView.qml"
        // The dock page, which lists the dock's rail while the Home shows the dock.
        dock: App.session.dock
        dockPageSource: "qrc:/qt/qml/Torvane/Home/Peek/HomeDockView.qml"
        onSettingsRequested: App.command("TorvaneApp.settings")
        Component.onCompleted: App.shell.homeShown()
    }
    // Pauses a recording recorder and asks for the capture permissions again whenever one of
    // them goes (the accessibility bus or the display), over the Home.
    RecordingPermissionGuard {
        objectName: "recordingPermissionGuard"
        model: App.session.recording
        permissions: App.session.permissions
    }
}
