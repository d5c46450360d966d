#include "Torvane/insitu/overlay/InSituPanel.h"

#include "platform/windows/OverlayWindows.h"

#include <QQuickItem>

namespace torvane::insitu {

namespace {

overlays::InteractionOverlayPanel::Dependencies
dependencies(platform::windows::OverlayWindows* windows,
             const platform::windows::ActiveWindowMonitor* activeWindows) {
    overlays::InteractionOverlayPanel::Dependencies d;
    d.windows = windows;
    d.activeWindows = activeWindows;
    return d;
}

} // namespace

InSituPanel::InSituPanel(Kind kind, platform::windows::OverlayWindows* windows,
                         const platform::windows::ActiveWindowMonitor* activeWindows)
    : InteractionOverlayPanel(Unmanaged{}, dependencies(windows, activeWindows))
    , kind_(kind) {
    setTitle(kind == Kind::canvas ? QStringLiteral("Torvane marks")
                                  : QStringLiteral("Torvane note"));
    // A canvas never takes the pointer or the keys; a note takes the keys for its card's field.
    setTakesKeys(kind == Kind::note);
    // The field left (the focus inside the panel moved to no field) gives the keys back.
    connect(this, &QQuickWindow::activeFocusItemChanged, this, &InSituPanel::followFocus);
}

InSituPanel::~InSituPanel() = default;

void InSituPanel::setFrame(const QRectF& frame) {
    const QRect whole = frame.toRect();
    if (whole == geometry()) {
        return;
    }
    setGeometry(whole);
    if (contentItem()) {
        contentItem()->update();
    }
}

void InSituPanel::setView(QQuickItem* view) {
    if (view_) {
        view_->setParentItem(nullptr);
        delete view_;
    }
    view_ = view;
    if (view_) {
        view_->setParent(this);
        view_->setParentItem(contentItem());
        view_->setSize(contentItem()->size());
        connect(contentItem(), &QQuickItem::widthChanged, view_,
                [this] { view_->setWidth(contentItem()->width()); });
        connect(contentItem(), &QQuickItem::heightChanged, view_,
                [this] { view_->setHeight(contentItem()->height()); });
    }
}

void InSituPanel::setDrawnRegion(QRegion region) {
    if (drawn_ == region) {
        return;
    }
    drawn_ = std::move(region);
    if (!isVisible()) {
        shapeStale_ = true;
        return;
    }
    shapeToRegion(drawn_);
}

void InSituPanel::prepareToShow() {
    if (shapeStale_) {
        shapeStale_ = false;
        shapeToRegion(drawn_);
    }
}

void InSituPanel::focusBack(std::uint32_t window) {
    // The window manager saw no change of the active window, so asking it to activate that
    // window again may do nothing: the input focus goes straight back to it.
    if (auto* windows = overlayWindows()) {
        windows->focusInput(window);
    }
}

void InSituPanel::followFocus() {
    if (!holdsKeys() || !isActive()) {
        return;
    }
    auto* item = activeFocusItem();
    if (!item || !item->flags().testFlag(QQuickItem::ItemAcceptsInputMethod)) {
        giveKeysBack();
    }
}

} // namespace torvane::insitu
