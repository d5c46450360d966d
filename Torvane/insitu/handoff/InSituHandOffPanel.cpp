#include "Torvane/insitu/handoff/InSituHandOffPanel.h"

#include "Torvane/insitu/handoff/InSituHandOffState.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QScreen>
#include <algorithm>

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
        view_->setPosition(shift_);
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
    const QRectF pill = state_->pill(InSituHandOffState::face + shift_).adjusted(-1, -1, 1, 1);
    QRegion region = roundedRegion(pill.toAlignedRect(), pill.height() / 2);
    if (tooltip_ && tooltip_->isVisible() && tooltip_->width() > 0) {
        // The bubble and its shadow, 2 points below it.
        const QRectF bubble =
            tooltip_->mapRectToItem(contentItem(), tooltip_->boundingRect()).adjusted(0, 0, 0, 2);
        region += roundedRegion(bubble.toAlignedRect(), tooltipRadius);
    }
    shapeToRegion(region);
}

void InSituHandOffPanel::show(QPointF origin, int level) {
    // The window manager keeps the window on its screen: near an edge the window stays inside
    // and the button moves within it instead, so that the face still lies at its place.
    const QRect window(origin.toPoint(), size());
    QPoint at = window.topLeft();
    auto* screen = QGuiApplication::screenAt(window.center());
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen) {
        const QRect area = screen->availableGeometry();
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - width())));
        at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - height())));
    }
    const QPointF shift(window.topLeft() - at);
    if (shift != shift_) {
        shift_ = shift;
        if (view_) {
            view_->setPosition(shift_);
        }
        cut();
    }
    setPosition(at);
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

#include "moc_InSituHandOffPanel.cpp" // NOLINT(bugprone-suspicious-include)
