import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.impl

// The content item of every control whose text may come from outside the app (the runtime
// host, a shared chat, a meeting, a folder, another app's window): the control's text drawn as
// plain text, never as markup. The style's own content item draws the text as styled text: an
// <img> in it is looked up through a context the item does not have, which ends the process
// while the control is made, and any other markup is rendered.
//
// Placed as `contentItem: ControlText {}`, it draws what the style's item draws for the same
// control: the text and the icon as `display` lays them out, room for a check box's or menu
// item's indicator and a submenu's arrow, and the colour and alignment of the control's kind.
// Colour, font, alignment and elision are set as on any Text. The app's style, too, gives its
// controls this item.
Text {
    id: label

    // The control drawn: the item's parent, which a control becomes of its content item.
    property Item control: parent

    // Menu items, menu bar items and the item delegates (check, switch and radio ones too) lay
    // their content out from the leading edge, as lists do; so do check boxes, switches and
    // radio buttons, which lead with their indicator. Buttons centre theirs.
    readonly property bool listed: control instanceof T.MenuItem
                                   || control instanceof T.MenuBarItem
                                   || control instanceof T.ItemDelegate
    readonly property bool ticked: control instanceof T.CheckBox
                                   || control instanceof T.RadioButton
                                   || control instanceof T.Switch
    readonly property int display: control && control.display !== undefined
                                   ? control.display : T.AbstractButton.TextBesideIcon
    readonly property bool mirrored: control && control.mirrored === true
    readonly property real spacing: control && control.spacing !== undefined ? control.spacing : 0

    readonly property bool showsText: display !== T.AbstractButton.IconOnly
    readonly property bool showsIcon: display !== T.AbstractButton.TextOnly && control
                                      && control.icon !== undefined
                                      && (control.icon.name !== "" || control.icon.source != "")
    readonly property bool iconAbove: showsIcon && showsText
                                      && display === T.AbstractButton.TextUnderIcon
    readonly property real iconBeside: showsIcon && !iconAbove
                                       ? icon.width + (showsText ? spacing : 0) : 0

    // The indicator (a check mark's box, a switch) and a submenu's arrow: delegates draw the
    // indicator at their trailing edge, the other controls at their leading one; the arrow
    // trails.
    readonly property Item indicatorItem: control && control.indicator
                                          && (!(control instanceof T.MenuItem) || control.checkable)
                                          ? control.indicator : null
    readonly property real indicatorRoom: indicatorItem ? indicatorItem.width + spacing : 0
    readonly property real arrowRoom: control instanceof T.MenuItem && control.subMenu
                                      && control.arrow ? control.arrow.width + spacing : 0
    readonly property bool indicatorTrails: control instanceof T.ItemDelegate
    readonly property real leadingRoom: (indicatorTrails ? 0 : indicatorRoom)
    readonly property real trailingRoom: (indicatorTrails ? indicatorRoom : 0) + arrowRoom

    text: showsText && control ? control.text : ""
    textFormat: Text.PlainText
    font: control ? control.font : Qt.application.font
    color: {
        if (!control)
            return "transparent"
        const p = control.palette
        if (control instanceof T.MenuItem || control instanceof T.MenuBarItem)
            return control.down || control.highlighted ? p.highlightedText : p.text
        if (control instanceof T.ItemDelegate)
            return control.highlighted ? p.highlightedText : p.text
        if (control instanceof T.Switch)
            return p.text
        if (ticked)
            return p.windowText
        return p.buttonText
    }
    elide: Text.ElideRight
    horizontalAlignment: ticked || listed && display !== T.AbstractButton.IconOnly
                                   && display !== T.AbstractButton.TextUnderIcon
                         ? Text.AlignLeft : Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter

    leftPadding: (mirrored ? trailingRoom : leadingRoom) + (mirrored ? 0 : iconBeside)
    rightPadding: (mirrored ? leadingRoom : trailingRoom) + (mirrored ? iconBeside : 0)
    topPadding: iconAbove ? icon.height + spacing : besideRise
    bottomPadding: iconAbove ? 0 : besideRise

    // An icon taller than a line of text makes the item as tall as the icon.
    readonly property real besideRise: showsIcon && !iconAbove && showsText
                                       ? Math.max(0, (icon.height - contentHeight) / 2) : 0

    IconImage {
        id: icon
        visible: label.showsIcon
        name: label.control && label.control.icon ? label.control.icon.name : ""
        source: label.control && label.control.icon ? label.control.icon.source : ""
        color: label.control && label.control.icon ? label.control.icon.color : "transparent"
        sourceSize.width: label.control && label.control.icon ? label.control.icon.width : 0
        sourceSize.height: label.control && label.control.icon ? label.control.icon.height : 0

        // Where the text starts: its alignment within the room between the paddings.
        readonly property real textStart: {
            const room = label.width - label.leftPadding - label.rightPadding
            const free = Math.max(0, room - label.contentWidth)
            const a = label.effectiveHorizontalAlignment
            const offset = a === Text.AlignHCenter ? free / 2 : a === Text.AlignRight ? free : 0
            return label.leftPadding + offset
        }
        // On whole pixels, as the style places its icon.
        x: Math.round(xOnText)
        readonly property real xOnText: {
            if (!label.showsText || label.iconAbove)
                return label.showsText ? textStart + (label.contentWidth - width) / 2
                                       : (label.width - width) / 2
            return label.mirrored ? textStart + label.contentWidth + label.spacing
                                  : textStart - label.spacing - width
        }
        y: label.iconAbove
           ? (label.height - label.topPadding - label.contentHeight) / 2
           : (label.height - height) / 2
    }
}
