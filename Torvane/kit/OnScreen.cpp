#include "OnScreen.h"

#include <QQuickWindow>

namespace torvane::messages {

OnScreen::OnScreen(QObject* parent)
    : QObject(parent) {}

void OnScreen::setItem(QQuickItem* item) {
    if (item_ == item) {
        return;
    }
    if (item_) {
        disconnect(item_, nullptr, this, nullptr);
    }
    item_ = item;
    if (item_) {
        connect(item_, &QQuickItem::visibleChanged, this, &OnScreen::update);
        connect(item_, &QQuickItem::windowChanged, this, &OnScreen::follow);
        connect(item_, &QObject::destroyed, this, &OnScreen::update);
    }
    follow(item_ ? item_->window() : nullptr);
    emit itemChanged();
}

void OnScreen::follow(QQuickWindow* window) {
    if (window_ != window) {
        disconnect(visibility_);
        window_ = window;
        if (window_) {
            visibility_ = connect(window_, &QWindow::visibilityChanged, this, &OnScreen::update);
        }
    }
    update();
}

void OnScreen::update() {
    const bool now = item_ && item_->isVisible() && window_ && window_->isVisible() &&
                     window_->visibility() != QWindow::Minimized;
    if (now != shown_) {
        shown_ = now;
        emit shownChanged();
    }
}

} // namespace torvane::messages

#include "moc_OnScreen.cpp" // NOLINT(bugprone-suspicious-include)
