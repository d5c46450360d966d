import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// "Granted" with its check mark, in green.
RowLayout {
    spacing: 4
    Accessible.role: Accessible.StaticText
    Accessible.name: "Granted"
    Label {
        textFormat: Text.PlainText
        text: "\u2714"
        color: "#34c759"
        Accessible.ignored: true
    }
    Label {
        text: "Granted"
        textFormat: Text.PlainText
        color: "#34c759"
        Accessible.ignored: true
    }
}
