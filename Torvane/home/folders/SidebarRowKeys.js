.pragma library

// Up and Down in the folder sidebar: the keyboard moves from `row` to the next or previous row
// of the sidebar in the keyboard's order (places, folders and the chats listed under them), past
// the controls between them; the ends stay where they are (the order wraps around the window).
// A row says it is one with `isSidebarRow`.
function moveFocus(row, forward) {
    const at = row.mapToItem(null, 0, 0).y
    let next = row.nextItemInFocusChain(forward)
    for (let guard = 0; next && next !== row && guard < 500; ++guard) {
        if (next.isSidebarRow === true) {
            const y = next.mapToItem(null, 0, 0).y
            if (forward ? y > at : y < at)
                next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
            return
        }
        next = next.nextItemInFocusChain(forward)
    }
}
