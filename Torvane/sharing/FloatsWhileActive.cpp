#include "Torvane/sharing/FloatsWhileActive.h"

#include "platform/desktop/DesktopBackends.h"

#include <QQuickWindow>

namespace torvane::sharing {

FloatsWhileActive::FloatsWhileActive(QQuickItem* parent)
    : QQuickItem(parent) {
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            &FloatsWhileActive::updateLevel);
}

void FloatsWhileActive::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange) {
        // The window's level is left as it is when the probe leaves it.
        disconnect(visibility_);
        window_ = value.window;
        if (window_) {
            // Asked again once the window maps, when the window manager acts on it.
            visibility_ =
                connect(window_, &QWindow::visibleChanged, this, &FloatsWhileActive::updateLevel);
        }
        updateLevel();
    }
}

void FloatsWhileActive::updateLevel() {
    if (!window_) {
        return;
    }
    const bool floats = floatsIn(QGuiApplication::applicationState());
    platform::setKeptAbove(*window_, floats);
    if (floats != floating_) {
        floating_ = floats;
        emit floatingChanged();
    }
}

} // namespace torvane::sharing

#include "moc_FloatsWhileActive.cpp" // NOLINT(bugprone-suspicious-include)
