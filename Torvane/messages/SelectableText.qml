import QtQuick
import QtQuick.Controls
import Torvane.Messages

// Message text everywhere in the app: rendered Markdown (or a pre-styled text), read-only,
// optionally selectable, with links that open by the one link rule. The text is drawn by a
// Qt Quick text item; the view above it takes the pointer and keys and decides everything.
MessageTextView {
    id: view

    // The highlight of selected text.
    property color selectionColor: palette.highlight

    surface: surfaceText
    Accessible.role: Accessible.StaticText
    Accessible.name: ""

    TextEdit {
        id: surfaceText
        readOnly: true
        // The view above takes every press.
        enabled: false
        // Selections set from another message stay visible without the focus.
        persistentSelection: true
        selectByMouse: false
        wrapMode: TextEdit.Wrap
        textFormat: TextEdit.RichText
        selectionColor: view.selectionColor
        selectedTextColor: view.labelColor
        Accessible.ignored: true
    }

    // The links as screen readers and agents reach them: one link item each, over its text.
    Repeater {
        model: view.links
        delegate: Item {
            required property var modelData
            required property int index
            x: modelData.x
            y: modelData.y
            width: modelData.width
            height: modelData.height
            Accessible.role: Accessible.Link
            Accessible.name: modelData.name
            Accessible.description: modelData.url
            Accessible.onPressAction: view.activateLink(index)
        }
    }

    // The question asked before a link that needs the user's agreement, and the menu of a
    // right click. Both are made from their files on first use: every message and card has this
    // view, and a new user's sign-in screen has several, which then load neither control.
    property QtObject confirmation: null
    property QtObject menu: null
    onMenuRequested: (x, y) => {
        if (!menu)
            menu = make("SelectableTextMenu.qml")
        if (menu)
            menu.popup(view, x, y)
    }
    onLinkConfirmationRequested: target => {
        if (!confirmation)
            confirmation = make("LinkConfirmation.qml")
        if (!confirmation)
            return
        confirmation.target = target
        confirmation.open()
    }
    function make(file) {
        const component = Qt.createComponent(Qt.resolvedUrl(file))
        const made = component.createObject(view, { view: view })
        if (!made)
            console.warn("SelectableText could not make " + file + ": " + component.errorString())
        return made
    }
}
