import QtQuick
import QtQuick.Controls

// A text field for a secret that the user may see (a pairing or recovery code): screen readers
// hear its name and that it is a password field, never its text.
TextField {
    // Marks the field for the app's own accessible interface (see TextFieldAccessible).
    readonly property bool torvaneSecret: true
    property string accessibleName
    property string accessibleDescription

    Accessible.name: accessibleName
    Accessible.passwordEdit: true
    inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
    selectByMouse: true
    horizontalAlignment: TextInput.AlignHCenter
}
