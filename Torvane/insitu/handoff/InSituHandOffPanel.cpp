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
    tooltip_ = nullptr;
    if (view_) {
        view_->setParentItem(contentItem());
        view_->setSize(contentItem()->size());
        // The tooltip rises above the pill: the window's cut follows it as it comes and goes.
        tooltip_ = view_->findChild<QQuickItem*>(QStringLiteral("handOffTooltip"));
        if (tooltip_) {
            for (const auto changed :
                 {&QQuickItem::visibleChanged, &QQuickItem::xChanged, &QQuickItem::yChanged,
                  &QQuickItem::widthChanged, &QQuickItem::heightChanged}) {
                connect(tooltip_, changed, this, &InSituHandOffPanel::cut);
            }
        }
    }
    cut();
}

void InSituHandOffPanel::follow(InSituHandOffState& state) {
    state_ = &state;
    connect(&state, &InSituHandOffState::phaseChanged, this, &InSituHandOffPanel::cut);
    connect(&state, &InSituHandOffState::growsLeftChanged, this, &InSituHandOffPanel::cut);
    connect(&state, &InSituHandOffState::heightChanged, this, &InSituHandOffPanel::cut);
    connect(&state, &InSituHandOffState::destroyed, this, [this] { state_ = nullptr; });
    cut();
}

void InSituHandOffPanel::cut() {
    if (!state_) {
        return;
    }
    const QRectF pill = state_->pill(InSituHandOffState::face).adjusted(-1, -1, 1, 1);
    QRegion region = roundedRegion(pill.toAlignedRect(), pill.height() / 2);
    if (tooltip_ && tooltip_->isVisible() && tooltip_->width() > 0) {
        // The bubble and its shadow, 2 points below it.
        const QRectF bubble = tooltip_->mapRectToItem(contentItem(), tooltip_->boundingRect())
                                  .adjusted(0, 0, 0, 2);
        region += roundedRegion(bubble.toAlignedRect(), tooltipRadius);
    }
    shapeToRegion(region);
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
