import QtQuick
import QtQuick.Controls
import Torvane.Kit
import Torvane.Overlays

// The growing field of the overlays: one line high when empty, growing with the text up to three
// lines and scrolling beyond. Return runs `returnPressed` unless Shift is held (a line break) or
// an input method is composing; Escape runs `escapePressed`; Tab and Shift+Tab leave the field
// (Ctrl+Tab writes a tab). The placeholder shows while the text
// is empty and is also the field's accessible name. Plain text only.
Item {
    id: field

    property string text
    property string placeholder
    property real zoom: 1
    property string textStyle: "body"
    readonly property alias editor: area
    readonly property font textFont: OverlayTypography.font(field.textStyle, -1, field.zoom,
                                                            OverlayTypography.revision)
    readonly property real lineHeight: metrics.height
    readonly property int maximumLines: 3

    signal edited(string text)
    signal returnPressed()
    signal escapePressed()

    implicitHeight: Math.min(Math.max(area.contentHeight, lineHeight), lineHeight * maximumLines)
                    + area.topPadding + area.bottomPadding

    FontMetrics {
        id: metrics
        font: field.textFont
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: area.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        interactive: contentHeight > height
        function ensureVisible(r) {
            if (contentY >= r.y)
                contentY = r.y
            else if (contentY + height <= r.y + r.height)
                contentY = r.y + r.height - height
        }

        TextArea.flickable: TextArea {
            id: area
            objectName: "overlay-text-input"
            text: field.text
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
            font: field.textFont
            color: Theme.foreground
            selectionColor: Theme.accent
            selectByMouse: true
            leftPadding: 5 * field.zoom
            rightPadding: 5 * field.zoom
            topPadding: 0
            bottomPadding: 0
            background: null
            Accessible.name: field.placeholder
            Accessible.role: Accessible.EditableText
            onTextChanged: if (text !== field.text) field.edited(text)
            onCursorRectangleChanged: flick.ensureVisible(cursorRectangle)
            Keys.onPressed: (event) => {
                if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                    if ((event.modifiers & Qt.ShiftModifier) || area.inputMethodComposing) {
                        event.accepted = false
                        return
                    }
                    event.accepted = true
                    field.returnPressed()
                } else if (event.key === Qt.Key_Escape) {
                    event.accepted = true
                    field.escapePressed()
                } else {
                    event.accepted = TextTabKeys.press(area, event.key, event.modifiers)
                }
            }
            // The overlay panel it is in takes the keys for it however the focus came (a screen
            // reader's, a control that opens the field): an inactive window tells no one of its
            // items' focus.
            onFocusChanged: {
                const panel = area.Window.window
                if (focus && panel && panel.fieldFocused)
                    panel.fieldFocused(area)
            }
            HoverHandler {
                cursorShape: Qt.IBeamCursor
            }
        }
    }

    OverlayFieldInset {
        zoom: field.zoom
        width: field.width
        visible: field.text.length === 0
        enabled: false
        Accessible.ignored: true
        Text {
            width: parent.width
            text: field.placeholder
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: field.textFont
            color: Theme.tertiary
        }
    }
}
