import QtQuick
import QtQuick.Templates as T

// Makes `button` a choice that is checkable and checked by `checked` alone, so that the bus hears
// whether it is the chosen one: the button hands its own checkable to the bus over whatever its
// Accessible says, so it has to be checkable itself. A press's own toggle is undone at once by
// binding the button's checked back to `checked`; the button's own click handler makes the choice.
QtObject {
    id: check

    required property T.AbstractButton button
    required property bool checked

    function bind() {
        button.checked = Qt.binding(() => check.checked)
    }
    Component.onCompleted: {
        button.checkable = true
        button.autoExclusive = false
        bind()
        button.clicked.connect(bind)
    }
}
