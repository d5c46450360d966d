.pragma library

// Up and Down in the folder sidebar: the keyboard moves from `row` to the row of the sidebar just
// below or above it on screen (places, folders and the chats listed under them), past the
// controls between them; at the ends it stays. A row says it is one with `isSidebarRow`. The
// rows are looked for along the whole focus chain and chosen by their place: the chats of a
// folder just opened come last in the chain, whatever their place in the list.
function moveFocus(row, forward) {
    const at = row.mapToItem(null, 0, 0).y
    let best = null
    let bestY = 0
    let next = row.nextItemInFocusChain(true)
    for (let guard = 0; next && next !== row && guard < 1000; ++guard) {
        if (next.isSidebarRow === true && next.visible) {
            const y = next.mapToItem(null, 0, 0).y
            if (forward ? y > at && (!best || y < bestY) : y < at && (!best || y > bestY)) {
                best = next
                bestY = y
            }
        }
        next = next.nextItemInFocusChain(true)
    }
    if (best)
        best.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
}
