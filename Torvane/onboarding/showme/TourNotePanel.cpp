#include "Torvane/onboarding/showme/TourNotePanel.h"

namespace torvane::onboarding::showme {

TourNotePanel::TourNotePanel(std::unique_ptr<QQuickItem> view,
                             overlays::InteractionOverlayPanel::Dependencies deps)
    : InteractionOverlayPanel(std::move(deps)) {
    setTitle(QStringLiteral("Pretend Doc - Schmoogle Docs"));
    // The document is pointed at and dragged over, never typed into.
    setTakesKeys(false);
    setLevel(floatingLevel);
    if (view) {
        view_ = view.release();
        view_->setParentItem(contentItem());
        view_->setParent(this);
    }
    // The view fills the window's content as it is sized.
    auto* content = contentItem();
    auto fit = [this, content] {
        if (view_ && content->width() > 0 && content->height() > 0) {
            view_->setSize(content->size());
        }
    };
    connect(content, &QQuickItem::widthChanged, this, fit);
    connect(content, &QQuickItem::heightChanged, this, fit);
}

TourNotePanel::~TourNotePanel() {
    hide();
}

void TourNotePanel::place(QRect frame) {
    setGeometry(frame);
    if (view_) {
        view_->setSize(QSizeF(frame.size()));
    }
    shapeTo(QRectF(QPointF(0, 0), QSizeF(frame.size())), cornerRadius);
    show();
}

void TourNotePanel::setShadow(bool shadow) {
    if (shadow == shadow_) {
        return;
    }
    shadow_ = shadow;
    setFlag(Qt::NoDropShadowWindowHint, !shadow);
}

} // namespace torvane::onboarding::showme

#include "moc_TourNotePanel.cpp" // NOLINT(bugprone-suspicious-include)
