import QtQuick
import Torvane.Home.Folders

// Makes what it covers a drag source towards the folder sidebar: a chat (by its chat id, which
// may be empty for a sidebar row whose item has none) with the chat's pill as its picture, or a
// folder (`folderID`) with the picture of `picture`, the row as drawn. The drag starts past the
// platform's drag distance; the folder model holds what is dragged from then on, and the drag
// carries its text for other apps. It lies beneath what it covers (the lowest of its
// siblings, or under its parent), so that the controls there take their clicks first and the
// drag takes over only once the pointer moves.
Item {
    id: source

    z: -1

    // The folder model.
    property QtObject organization: null
    property string chatID
    // Whether the chat id may be empty (the sidebar's rows) or means no drag (the log's cards).
    property bool allowsNoChat: false
    property string title
    property string folderID
    property Item picture: null
    // Drags from the log need folders on and loaded; the sidebar's own rows only their model.
    property bool needsFolders: true
    readonly property bool available: (!needsFolders || drag.available)
                                      && (folderID !== "" || chatID !== "" || allowsNoChat)
    readonly property bool dragging: handler.active

    HomeFolderDrag {
        id: drag
        organization: source.organization
    }

    // The chat's pill, drawn out of sight so that its picture can be taken.
    HomeChatDragPreview {
        id: preview
        x: -width - 4000
        visible: source.folderID === "" && source.available
        title: source.title
    }

    Drag.dragType: Drag.Automatic
    Drag.supportedActions: Qt.MoveAction
    Drag.proposedAction: Qt.MoveAction

    DragHandler {
        id: handler
        target: null
        enabled: source.available
        onGrabChanged: (transition, point) => {
            // At the press, before the drag begins: the picture is ready when it does.
            if (transition === PointerDevice.GrabPassive)
                source.takePicture()
        }
        onActiveChanged: if (active) source.start()
    }

    function takePicture() {
        const shown = folderID !== "" ? picture : preview
        if (!shown)
            return
        shown.grabToImage(result => {
            source.Drag.imageSource = result.url
            source.Drag.hotSpot.x = Math.min(12, shown.width / 2)
            source.Drag.hotSpot.y = shown.height / 2
        })
    }
    function start() {
        const text = folderID !== "" ? drag.beginFolder(folderID) : drag.beginChat(chatID)
        if (text === "")
            return
        source.Drag.mimeData = { "text/plain": text }
        source.Drag.active = true
    }
}
