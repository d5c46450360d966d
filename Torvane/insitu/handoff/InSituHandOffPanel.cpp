#include "Torvane/insitu/handoff/InSituHandOffPanel.h"

#include "Torvane/insitu/handoff/InSituHandOffState.h"

#include <QQuickItem>

namespace torvane::insitu {

InSituHandOffPanel::InSituHandOffPanel(platform::windows::OverlayWindows* windows)
    : InteractionOverlayPanel(Dependencies{windows, nullptr, {}, {}}) {
    setTitle(QStringLiteral("Send to Torvane"));
    resize(int(InSituHandOffState::width), int(InSituHandOffState::contentHeight));
    setSticky(true);
    InteractionOverlayPanel::setTakesKeys(false);
    InteractionOverlayPanel::setIgnoresMouse(true);
}

InSituHandOffPanel::~InSituHandOffPanel() {
    delete view_;
}

void InSituHandOffPanel::setView(QQuickItem* view) {
    delete view_;
    view_ = view;
    if (view_) {
        view_->setParentItem(contentItem());
        view_->setSize(contentItem()->size());
    }
}

void InSituHandOffPanel::show(QPointF origin, int level) {
    setPosition(origin.toPoint());
    setLevel(level);
    if (!isVisible()) {
        QQuickWindow::show();
    }
}

void InSituHandOffPanel::hide() {
    QQuickWindow::hide();
}

void InSituHandOffPanel::focusSelf() {
    asked = true;
    InteractionOverlayPanel::focusSelf();
}

} // namespace torvane::insitu
