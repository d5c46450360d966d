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
    connect(this, &QWindow::activeChanged, this, [this] {
        if (onKeyChange) {
            onKeyChange();
        }
    });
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

void InSituHandOffPanel::follow(InSituHandOffState& state) {
    const auto cut = [this, &state] {
        const QRectF pill = state.pill(InSituHandOffState::face).adjusted(-1, -1, 1, 1);
        shapeTo(pill, pill.height() / 2);
    };
    connect(&state, &InSituHandOffState::phaseChanged, this, cut);
    connect(&state, &InSituHandOffState::growsLeftChanged, this, cut);
    connect(&state, &InSituHandOffState::heightChanged, this, cut);
    cut();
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
