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
    setTitle(firstTitle());
    // A canvas never takes the pointer or the keys; a note takes the keys for its card's field.
    setTakesKeys(kind == Kind::note);
    // The field left (the focus inside the panel moved to no field) gives the keys back.
    connect(this, &QQuickWindow::activeFocusItemChanged, this, &InSituPanel::followFocus);
}

InSituPanel::~InSituPanel() = default;

void InSituPanel::setFrame(const QRectF& frame) {
    const QRect whole = frame.toRect();
    if (!unsized_ && whole == frame_) {
        return;
    }
    unsized_ = false;
    frame_ = whole;
    // A hidden window's move would come back from the display server as a notice that the
    // toolkit answers with a round trip of its own, in the turn the panels next show: a pass over
    // the windows kept from the last one moved them all at once and paid for every one in the
    // turn that showed the first few. It is sent as the panel shows.
    if (handle() && !isVisible()) {
        frameHeld_ = true;
        return;
    }
    sendFrame();
}

void InSituPanel::sendFrame() {
    frameHeld_ = false;
    const QRect whole = frame_;
    // Nothing is drawn again for a move: the display server shows the same content where the
    // window went; a new size lays the content out again through the content item's size, once
    // the window has it (before the window is next drawn: the display server's notice of the
    // change comes before the exposure it causes).
    if (auto* windows = overlayWindows()) {
        windows->setFrame(*this, whole);
    } else {
        setGeometry(whole);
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

void InSituPanel::setDrawnRects(std::vector<QRect> rects) {
    bool shifted = !rects.empty() && rects.size() == drawnRects_.size();
    const QPoint by = shifted ? rects.front().topLeft() - drawnRects_.front().topLeft() : QPoint();
    for (std::size_t i = 0; shifted && i < rects.size(); ++i) {
        shifted = rects[i] == drawnRects_[i].translated(by);
    }
    if (shifted) {
        drawnUnion_.translate(by);
    } else {
        // United in pairs, so that each rectangle is merged a few times rather than into an ever
        // larger region once per rectangle.
        std::vector<QRegion> parts(rects.begin(), rects.end());
        for (std::size_t step = 1; step < parts.size(); step *= 2) {
            for (std::size_t i = 0; i + step < parts.size(); i += 2 * step) {
                parts[i] = parts[i].united(parts[i + step]);
            }
        }
        drawnUnion_ = parts.empty() ? QRegion() : std::move(parts.front());
    }
    drawnRects_ = std::move(rects);
    setDrawnRegion(drawnUnion_);
}

void InSituPanel::prepareToShow() {
    if (frameHeld_) {
        sendFrame();
    }
    if (shapeStale_) {
        shapeStale_ = false;
        shapeToRegion(drawn_);
    }
}

void InSituPanel::clear() {
    setView(nullptr);
    // Set again only when its note named it: every setting goes to the display server as two
    // properties, whose notices come back, the same title or not.
    if (title() != firstTitle()) {
        setTitle(firstTitle());
    }
    drawn_.reset();
    drawnRects_.clear();
    drawnUnion_ = QRegion();
    shapeStale_ = false;
    cutNothing();
    // Its owner then sizes it as a new panel: from what it is given, never from its last use.
    unsized_ = true;
    frameHeld_ = false;
}

QString InSituPanel::firstTitle() const {
    return kind_ == Kind::canvas ? QStringLiteral("Torvane marks") : QStringLiteral("Torvane note");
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

#include "moc_InSituPanel.cpp" // NOLINT(bugprone-suspicious-include)
