#pragma once
// Brings the menu bar back to rest once its menus are closed. Qt Quick's bar keeps the last
// menu's title current and lit when the menu closes with the pointer on the title (Escape) or
// by a second click on it: the title stays highlighted after the pointer leaves, and the next
// click on it does nothing. `settle` clears that state as the bar's own Escape does, when no
// menu of the bar is open, and leaves the keyboard where it was before.
//
// GUI thread only.

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace torvane::messages {

class MenuBarRest : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // Whether the bar (a Qt Quick MenuBar) has a title lit with no menu open.
    static bool restless(QQuickItem* bar);
    Q_INVOKABLE void settle(QQuickItem* bar);
};

} // namespace torvane::messages
