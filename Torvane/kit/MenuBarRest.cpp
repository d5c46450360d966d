#include "Torvane/kit/MenuBarRest.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

namespace torvane::messages {

namespace {

// The titles of the bar: its MenuBarItems, wherever the bar's content places them.
void titles(QQuickItem* item, std::vector<QQuickItem*>& out) {
    for (auto* child : item->childItems()) {
        if (child->inherits("QQuickMenuBarItem")) {
            out.push_back(child);
        } else {
            titles(child, out);
        }
    }
}

} // namespace

bool MenuBarRest::restless(QQuickItem* bar) {
    if (!bar) {
        return false;
    }
    std::vector<QQuickItem*> all;
    titles(bar, all);
    bool lit = false;
    for (auto* title : all) {
        const auto* menu = title->property("menu").value<QObject*>();
        if (menu && menu->property("visible").toBool()) {
            return false;
        }
        lit = lit || title->property("highlighted").toBool();
    }
    return lit;
}

void MenuBarRest::settle(QQuickItem* bar) {
    if (!restless(bar) || !bar->window()) {
        return;
    }
    // The bar's own keys: Up leaves its menu mode, Escape clears its current title and gives
    // up the focus, which Up gave the title.
    QPointer<QQuickItem> kept = bar->window()->activeFocusItem();
    if (kept && (kept == bar || bar->isAncestorOf(kept))) {
        kept = nullptr;
    }
    for (const auto key : {Qt::Key_Up, Qt::Key_Escape}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(bar, &press);
    }
    if (kept) {
        kept->forceActiveFocus(Qt::PopupFocusReason);
    }
}

} // namespace torvane::messages

#include "moc_MenuBarRest.cpp" // NOLINT(bugprone-suspicious-include)
