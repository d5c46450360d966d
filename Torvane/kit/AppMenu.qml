import QtQuick
import QtQuick.Controls
import Torvane.Kit

// A menu of the app's menu bar: its actions drawn as the kit's menu items (title, keys, dimmed
// while disabled), and as wide as its widest item, so that no title or keys are cut.
Menu {
    id: menu

    delegate: MenuCommand {}
    width: {
        let widest = 200
        for (let i = 0; i < menu.count; ++i) {
            const item = menu.itemAt(i)
            if (item)
                widest = Math.max(widest, item.implicitWidth)
        }
        return widest + menu.leftPadding + menu.rightPadding
    }
}
