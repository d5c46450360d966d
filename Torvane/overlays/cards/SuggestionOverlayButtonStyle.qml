import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Kit
import Torvane.Overlays

// The cards' rounded, tinted text button (the access prompt, and the share, artifact and
// question screens): callout text at semibold, wrapping under itself, 12 at the sides and at
// least 36 high, on the primary colour at 8 % (18 % while hovered), dimmed while pressed and at
// half opacity while disabled. The caller colours the label (`foreground`) and may put a symbol
// before it; with `fillsWidth` the button stretches across its row with its text at the leading
// edge. Every length is times `zoom`.
AbstractButton {
    id: button

    property real zoom: 1
    property bool fillsWidth: false
    // The widest the button grows before its text wraps.
    property real maximumWidth: Infinity
    property string symbolName
    property color foreground: Theme.foreground
    readonly property var look: OverlayCards.textButtonLook(enabled, hovered, pressed)
    readonly property font labelFont: OverlayCards.accessFont(zoom, OverlayTypography.revision)

    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    leftPadding: 12 * zoom
    rightPadding: 12 * zoom
    topPadding: 0
    bottomPadding: 0
    Layout.fillWidth: fillsWidth
    implicitWidth: Math.min(maximumWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(36 * zoom, implicitContentHeight + topPadding + bottomPadding)
    opacity: look.opacity
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: if (enabled) clicked()

    Behavior on opacity {
        enabled: !MotionPreference.reduceMotion
        NumberAnimation { duration: 120; easing.type: Easing.OutQuad }
    }
    HoverHandler {
        cursorShape: button.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
    }

    contentItem: RowLayout {
        spacing: 5 * button.zoom
        SymbolImage {
            visible: button.symbolName !== ""
            Layout.alignment: Qt.AlignVCenter
            name: button.symbolName
            pointSize: button.labelFont.pixelSize
            color: button.foreground
            Accessible.ignored: true
        }
        // At its natural width unless the button is narrower (it then wraps) or fills its row.
        Text {
            Layout.fillWidth: true
            text: button.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            color: button.foreground
            font: button.labelFont
            Accessible.ignored: true
        }
    }
    background: Rectangle {
        radius: 12 * button.zoom
        color: Qt.rgba(Theme.foreground.r, Theme.foreground.g, Theme.foreground.b,
                       button.look.backgroundOpacity)
        Behavior on color {
            enabled: !MotionPreference.reduceMotion
            ColorAnimation { duration: 120; easing.type: Easing.OutQuad }
        }
    }
}
