import QtQml

// The vertical rhythm of the setup pages and where their corner link sits, in points. A
// container that wants other spacing makes one and hands it to every page and corner link it
// holds; nothing in the app does, so every page uses these.
QtObject {
    // Above the demo.
    property real top: 42
    // Between the demo and the caption.
    property real demoToCaption: 8
    // Between the caption and the heading.
    property real captionToTitle: 27
    // Between the heading and the detail.
    property real titleToSubtitle: 14
    // The status line's lift above the top of the button row.
    property real statusToButton: 14
    // The corner link's trailing edge from the page's trailing edge.
    property real privacyLinkTrailing: 61
    // The corner link's upward shift.
    property real privacyLinkRaise: 1
    // The page's side inset, taken into the corner link's trailing padding.
    readonly property real sideInset: 24
    // Below the button row.
    readonly property real bottom: 40
}
