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
    id: draggable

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
        organization: draggable.organization
    }

    // The chat's pill, drawn out of sight so that its picture can be taken. It is made at the
    // first press and then kept: a drag runs in a nested event loop of its own, and nothing that
    // the drag or its picture needs may go away while it does. By its file, so that the cards
    // that are never dragged do not read its type.
    property bool pillWanted: false
    Loader {
        id: preview
        x: -width - 4000
        active: draggable.pillWanted && draggable.folderID === ""
        visible: draggable.folderID === "" && draggable.available
        source: "HomeChatDragPreview.qml"
        onLoaded: {
            item.objectName = "chatDragPill"
            item.title = Qt.binding(() => draggable.title)
        }
    }

    Drag.dragType: Drag.Automatic
    Drag.supportedActions: Qt.MoveAction
    Drag.proposedAction: Qt.MoveAction

    DragHandler {
        id: handler
        target: null
        enabled: draggable.available
        onGrabChanged: (transition, point) => {
            // At the press, before the drag begins.
            if (transition === PointerDevice.GrabPassive) {
                draggable.pillWanted = true
                draggable.takePicture()
            }
        }
        onActiveChanged: {
            if (active)
                draggable.start()
            else
                draggable.startsWhenPictured = false
        }
    }

    // The press's picture is taken (or cannot be), and a drag that began first waits for it:
    // the platform takes the drag's picture once, as the drag starts.
    property bool pictureTaken: false
    property bool startsWhenPictured: false

    function takePicture() {
        pictureTaken = false
        const shown = folderID !== "" ? picture : preview.item
        const taking = shown && shown.grabToImage(result => {
            draggable.Drag.imageSource = result.url
            draggable.Drag.hotSpot.x = Math.min(12, shown.width / 2)
            draggable.Drag.hotSpot.y = shown.height / 2
            draggable.pictured()
        })
        if (!taking)
            pictured()
    }
    function pictured() {
        pictureTaken = true
        if (!startsWhenPictured)
            return
        startsWhenPictured = false
        // Begun apart from the picture's delivery, since the drag runs an event loop of its own.
        Qt.callLater(() => {
            if (handler.active)
                draggable.start()
        })
    }
    function start() {
        if (!pictureTaken) {
            startsWhenPictured = true
            return
        }
        const text = folderID !== "" ? drag.beginFolder(folderID) : drag.beginChat(chatID)
        if (text === "")
            return
        draggable.Drag.mimeData = { "text/plain": text }
        draggable.Drag.active = true
    }
}
