import QtQuick

// The placeholder of a text field when it may come from outside the app (a folder's name in
// "Search …"): drawn as plain text where the style draws its own, which renders markup. The
// field's `placeholderText` stays empty; the field describes itself with this text instead
// (`Accessible.description`), as it does with its placeholder.
Text {
    objectName: "fieldPlaceholder"

    // The field: the item's parent.
    property Item field: parent

    x: field ? field.leftPadding : 0
    y: field ? field.topPadding : 0
    width: field ? field.width - field.leftPadding - field.rightPadding : 0
    height: field ? field.height - field.topPadding - field.bottomPadding : 0
    textFormat: Text.PlainText
    font: field ? field.font : Qt.application.font
    color: field ? field.placeholderTextColor : "transparent"
    horizontalAlignment: field ? field.horizontalAlignment : Text.AlignLeft
    verticalAlignment: field ? field.verticalAlignment : Text.AlignTop
    elide: Text.ElideRight
    renderType: field ? field.renderType : Text.QtRendering
    visible: field !== null && !field.length && !field.preeditText
             && (!field.activeFocus || field.horizontalAlignment !== Qt.AlignHCenter)
    Accessible.ignored: true
}
